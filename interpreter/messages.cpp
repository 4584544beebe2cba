#include "interpreter/messages.h"

#include "dos/failures.h"

namespace tallycmd {
namespace {

struct MessageText {
  Message message;
  View text;
};

constexpr MessageText kMessages[] = {
    {Message::kNone, ""},
    {Message::kBadCommand, "Bad command or file name"},
    {Message::kFileNotFound, "File not found"},
    {Message::kAccessDenied, "Access denied"},
    {Message::kInvalidDrive, "Invalid drive specification"},
    {Message::kSyntaxError, "Syntax error"},
    {Message::kRequiredParameterMissing, "Required parameter missing"},
    {Message::kTooManyParameters, "Too many parameters - "},
    {Message::kDirectoryNotListed, "Directory not listed - "},
    {Message::kFileCreationError, "File creation error"},
    {Message::kDiskFull, "Insufficient disk space"},
    {Message::kWriteFailure, "Write failure"},
    {Message::kOutOfMemory, "Insufficient memory"},
    {Message::kGeneralFailure, "General failure"},
    {Message::kNotFollowed, "Path not followed - "},
    {Message::kRefusedPipe, "Pipes are not allowed; nothing was done"},
    {Message::kRefusedInput, "Input redirection is not allowed; nothing was done"},
    {Message::kRefusedSecondOutput, "More than one output redirection; nothing was done"},
    {Message::kRefusedNoTarget, "Redirection without a file name; nothing was done"},
};

}  // namespace

View TextOf(Message message) {
  for (const MessageText& entry : kMessages) {
    if (entry.message == message) return entry.text;
  }
  return {};
}

Message MessageOf(const dos::Failure& failure, HostOperation operation) {
  switch (operation) {
    case HostOperation::kFinding:
      break;
    case HostOperation::kRemoving:
      return failure.code == dos::kFileNotFound ? Message::kFileNotFound : Message::kAccessDenied;
    case HostOperation::kCreating:
      return failure.code == dos::kAccessDenied ? Message::kAccessDenied
                                                : Message::kFileCreationError;
    case HostOperation::kWriting:
      return failure.diskFull ? Message::kDiskFull : Message::kWriteFailure;
  }
  switch (failure.code) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      return Message::kFileNotFound;
    case dos::kAccessDenied:
      return failure.noDirectoryEntry ? Message::kDiskFull : Message::kAccessDenied;
    case dos::kInsufficientMemory:
      return Message::kOutOfMemory;
    default:
      return Message::kGeneralFailure;
  }
}

}  // namespace tallycmd
