#include "platform/dos/DosErrors.h"

#include <array>
#include <cerrno>

namespace corvane {
namespace {

constexpr std::string_view kUnknownError = "Unknown error";

struct ErrorText {
  int number;
  std::string_view text;
};

// The run-time's list; numbers inside its range that are missing here have no
// text of their own there either.
constexpr std::array<ErrorText, 15> kErrorTexts{{
    {DOS_EZERO, "Error 0"},
    {DOS_ENOENT, "No such file or directory"},
    {DOS_E2BIG, "Arg list too long"},
    {DOS_ENOEXEC, "Exec format error"},
    {DOS_EBADF, "Bad file number"},
    {DOS_ENOMEM, "Not enough core"},
    {DOS_EACCES, "Permission denied"},
    {DOS_EEXIST, "File exists"},
    {DOS_EXDEV, "Cross-device link"},
    {DOS_EINVAL, "Invalid argument"},
    {DOS_EMFILE, "Too many open files"},
    {DOS_ENOSPC, "No space left on device"},
    {DOS_EDOM, "Math argument"},
    {DOS_ERANGE, "Result too large"},
    {DOS_EDEADLOCK, "Resource deadlock would occur"},
}};

}  // namespace

std::string_view DosErrorText(int number) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.number == number) return entry.text;
  return kUnknownError;
}

int DosErrorFromErrno(int hostErrno) {
  switch (hostErrno) {
    case 0:
      return DOS_EZERO;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:
    case ENODEV:
      return DOS_ENOENT;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case EIO:  // a disk error: DOS reports its critical errors as a refused access
      return DOS_EACCES;
    case EEXIST:
    case ENOTEMPTY:
      return DOS_EEXIST;
    case EXDEV:
      return DOS_EXDEV;
    case EMFILE:
    case ENFILE:
      return DOS_EMFILE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DOS_ENOSPC;
    case EBADF:
      return DOS_EBADF;
    case ENOMEM:
      return DOS_ENOMEM;
    case E2BIG:
      return DOS_E2BIG;
    case ENOEXEC:
      return DOS_ENOEXEC;
    case EDOM:
      return DOS_EDOM;
    case ERANGE:
      return DOS_ERANGE;
    case EDEADLK:
      return DOS_EDEADLOCK;
    default:  // the run-time's catch-all for a DOS error it has no number for
      return DOS_EINVAL;
  }
}

}  // namespace corvane
