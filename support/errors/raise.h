#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "dos/failures.h"
#include "support/errors/reasons.h"

namespace errors {

// What a failure met, where the failing operation can tell: the file it
// worked on, as the program named it and where that name stands on the
// host, and the host's own report (none when the host reported nothing);
// then what its reason names besides (reasons.h).
struct FailureDetail {
  std::string dosName;
  std::string hostPath;
  host::HostError hostError;
  Cause cause = Cause::kNone;
  std::string why;
  std::string record;
  std::string path;
  std::string said;
};

// A numbered error (1 to 255), or one of the unnumbered failures of the
// program's own machinery, with what it met. Thrown by RaiseError; caught
// once, in main.
struct RaisedError {
  explicit RaisedError(int number) : number(number) {}
  RaisedError(int number, FailureDetail detail) : number(number), detail(std::move(detail)) {}
  int number;
  FailureDetail detail;
};

// The failures that carry no number and are never trapped.
inline constexpr int kStringSpaceCorrupt = 1001;
inline constexpr int kOutOfStackSpace = 1002;

// Error numbers the rest of the program raises by name.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
inline constexpr int kInternalError = 51;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// Never returns: the statement in progress is abandoned.
[[noreturn]] void RaiseError(int number);
// The same, with what the failing site knows for the reason.
[[noreturn]] void RaiseError(int number, FailureDetail detail);
// The same for a cause that the number and the step do not tell, with what
// the failing site found (reasons.h).
[[noreturn]] void RaiseError(int number, Cause cause, std::string_view why = {});

// The number that a failure of the host comes to, raised with the host's
// own report, so that the end of the run can say why in the host's words:
// the one place where a host failure becomes an error number. The failing
// site names the file it met, where it knows one.
[[noreturn]] void RaiseHostFailure(int number, const dos::Failure& failure,
                                   std::string_view dosName = {}, std::string_view hostPath = {});

// Names the file that an error met, on its way out, unless an operation
// nearer the failure named one already. With no memory to spare the error
// goes on unnamed.
void NameFile(RaisedError& error, std::string_view dosName, std::string_view hostPath) noexcept;

}  // namespace errors
