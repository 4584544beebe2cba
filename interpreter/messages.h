#pragma once

// The interpreter's messages on the screen, in one table, and the one place
// where a failure of the host becomes one of them. Each goes to standard
// error as one line with the host's line end (host::StandardLineEnd).

#include "dos/failures.h"
#include "interpreter/texts.h"

namespace tallycmd {

enum class Message {
  kNone,
  kBadCommand,
  kFileNotFound,
  kAccessDenied,
  kInvalidDrive,
  kSyntaxError,
  kRequiredParameterMissing,
  kTooManyParameters,   // followed by the parameter
  kDirectoryNotListed,  // followed by the directory and why
  kFileCreationError,
  kDiskFull,
  kWriteFailure,
  kOutOfMemory,
  kGeneralFailure,
  // A path that would leave the run's own ground (as root), followed by
  // where and whose.
  kNotFollowed,
  // Refusals of the whole line: a listing path is pasted into a command
  // verbatim, so nothing in it may add a pipe, an input or a second output.
  kRefusedPipe,
  kRefusedInput,
  kRefusedSecondOutput,
  kRefusedNoTarget,
};

View TextOf(Message message);

// What the interpreter was doing when the host failed.
enum class HostOperation {
  kFinding,   // looking names up and reading directories
  kRemoving,  // DEL removing a file it found
  kCreating,  // opening a redirection's file
  kWriting,   // writing the output
};

Message MessageOf(const dos::Failure& failure, HostOperation operation);

}  // namespace tallycmd
