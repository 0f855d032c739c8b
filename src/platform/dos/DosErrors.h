#pragma once
// The DOS C run-time's error numbers and their standard texts.

#include <string_view>

namespace corvane {

constexpr int DOS_EZERO = 0;
constexpr int DOS_ENOENT = 2;      // "No such file or directory"
constexpr int DOS_E2BIG = 7;       // "Arg list too long"
constexpr int DOS_ENOEXEC = 8;     // "Exec format error"
constexpr int DOS_EBADF = 9;       // "Bad file number"
constexpr int DOS_ENOMEM = 12;     // "Not enough core"
constexpr int DOS_EACCES = 13;     // "Permission denied"
constexpr int DOS_EEXIST = 17;     // "File exists"
constexpr int DOS_EXDEV = 18;      // "Cross-device link"
constexpr int DOS_EINVAL = 22;     // "Invalid argument"
constexpr int DOS_EMFILE = 24;     // "Too many open files"
constexpr int DOS_ENOSPC = 28;     // "No space left on device"
constexpr int DOS_EDOM = 33;       // "Math argument"
constexpr int DOS_ERANGE = 34;     // "Result too large"
constexpr int DOS_EDEADLOCK = 36;  // "Resource deadlock would occur"

// The standard text of an error number ("Error 0" for 0); "Unknown error" for
// every number without a text of its own in the run-time's list.
std::string_view DosErrorText(int number);

// The run-time's number for a host errno value (EINVAL, its catch-all, for
// one it has no number for).
int DosErrorFromErrno(int hostErrno);

}  // namespace corvane
