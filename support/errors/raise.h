#pragma once

namespace errors {

// A numbered error (1 to 255), or one of the unnumbered failures of the
// program's own machinery. Thrown by RaiseError; caught once, in main.
struct RaisedError {
  int number;
};

// The failures that carry no number and are never trapped.
inline constexpr int kStringSpaceCorrupt = 1001;
inline constexpr int kOutOfStackSpace = 1002;

// Error numbers the rest of the program raises by name.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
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

}  // namespace errors
