#pragma once

// The interpreter's messages on the screen. Each goes to standard error as
// one line with a CR LF end.

#include <string_view>

namespace tallycmd {

inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kSyntaxError = "Syntax error";
inline constexpr std::string_view kRequiredParameterMissing = "Required parameter missing";
inline constexpr std::string_view kTooManyParameters = "Too many parameters - ";
inline constexpr std::string_view kFileCreationError = "File creation error";
inline constexpr std::string_view kDiskFull = "Insufficient disk space";
inline constexpr std::string_view kWriteFailure = "Write failure";
inline constexpr std::string_view kOutOfMemory = "Insufficient memory";
inline constexpr std::string_view kGeneralFailure = "General failure";
inline constexpr std::string_view kEchoIsOn = "ECHO is on";

// Refusals of the whole line: a listing path is pasted into a command
// verbatim, so nothing in it may add a pipe, an input or a second output.
inline constexpr std::string_view kRefusedPipe = "Pipes are not allowed; nothing was done";
inline constexpr std::string_view kRefusedInput =
    "Input redirection is not allowed; nothing was done";
inline constexpr std::string_view kRefusedSecondOutput =
    "More than one output redirection; nothing was done";
inline constexpr std::string_view kRefusedNoTarget =
    "Redirection without a file name; nothing was done";

}  // namespace tallycmd
