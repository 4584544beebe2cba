#pragma once

// The interpreter's messages on the screen. Each goes to standard error as
// one line with a CR LF end.

#include "interpreter/texts.h"

namespace tallycmd {

inline constexpr View kBadCommand = "Bad command or file name";
inline constexpr View kFileNotFound = "File not found";
inline constexpr View kAccessDenied = "Access denied";
inline constexpr View kInvalidDrive = "Invalid drive specification";
inline constexpr View kSyntaxError = "Syntax error";
inline constexpr View kRequiredParameterMissing = "Required parameter missing";
inline constexpr View kTooManyParameters = "Too many parameters - ";
inline constexpr View kFileCreationError = "File creation error";
inline constexpr View kDiskFull = "Insufficient disk space";
inline constexpr View kWriteFailure = "Write failure";
inline constexpr View kOutOfMemory = "Insufficient memory";
inline constexpr View kGeneralFailure = "General failure";
inline constexpr View kEchoIsOn = "ECHO is on";

// Refusals of the whole line: a listing path is pasted into a command
// verbatim, so nothing in it may add a pipe, an input or a second output.
inline constexpr View kRefusedPipe = "Pipes are not allowed; nothing was done";
inline constexpr View kRefusedInput = "Input redirection is not allowed; nothing was done";
inline constexpr View kRefusedSecondOutput = "More than one output redirection; nothing was done";
inline constexpr View kRefusedNoTarget = "Redirection without a file name; nothing was done";

// How a failure of the host shows: the message for a host errno, and the
// one for output that could not be written.
View MessageOfHostError(int error);
View MessageOfWriteError(int error);

}  // namespace tallycmd
