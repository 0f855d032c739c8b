/*
 * Checks two lookups that carry failures between host and DOS: a DOS error number to its message,
 * and a host errno value to a DOS number. Each test runs a table of cases through a pure call,
 * with no drives or files involved.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos/DosErrors.h"

namespace corvane {
namespace {

TEST(DosErrorText, GivesTheRunTimesTexts) {
  struct Case {
    int number;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "Error 0"},
      {2, "No such file or directory"},
      {7, "Arg list too long"},
      {8, "Exec format error"},
      {9, "Bad file number"},
      {12, "Not enough core"},
      {13, "Permission denied"},
      {17, "File exists"},
      {18, "Cross-device link"},
      {22, "Invalid argument"},
      {24, "Too many open files"},
      {28, "No space left on device"},
      {33, "Math argument"},
      {34, "Result too large"},
      {36, "Resource deadlock would occur"},
      // Numbers without a text of their own, inside the list's range and outside it.
      {1, "Unknown error"},
      {3, "Unknown error"},
      {35, "Unknown error"},
      {37, "Unknown error"},
      {-1, "Unknown error"},
      {1000, "Unknown error"},
  };
  // The rows share one expectation, so the number is streamed to show which one failed.
  for (const Case& c : cases) EXPECT_EQ(DosErrorText(c.number), c.text) << c.number;
}

TEST(DosErrorFromErrno, MapsHostFailuresOntoDosNumbers) {
  struct Case {
    int hostErrno;
    int dos;
  };
  const Case cases[] = {
      {0, DOS_EZERO},       {ENOENT, DOS_ENOENT}, {ENOTDIR, DOS_ENOENT}, {EACCES, DOS_EACCES},
      {EPERM, DOS_EACCES},  {EROFS, DOS_EACCES},  {EEXIST, DOS_EEXIST},  {ENOSPC, DOS_ENOSPC},
      {EMFILE, DOS_EMFILE}, {EXDEV, DOS_EXDEV},   {ENOMEM, DOS_ENOMEM},  {EPIPE, DOS_EINVAL},
  };
  // Several host values fold onto one DOS number: ENOENT and ENOTDIR both give DOS_ENOENT, while
  // EACCES, EPERM and EROFS all give DOS_EACCES.
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.hostErrno), c.dos) << c.hostErrno;
}

}  // namespace
}  // namespace corvane
