#include "interpreter/interpreter.h"

#include <new>
#include <variant>

#include "interpreter/command_failure.h"
#include "interpreter/command_parser.h"
#include "interpreter/command_table.h"
#include "interpreter/messages.h"
#include "interpreter/session.h"
#include "support/dos/common/host_errors.h"

namespace tallycmd {
namespace {

std::string_view MessageOf(const dos::Failure& failure) {
  switch (failure.code) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      return kFileNotFound;
    case dos::kAccessDenied:
      return failure.noDirectoryEntry ? kDiskFull : kAccessDenied;
    case dos::kInsufficientMemory:
      return kOutOfMemory;
    default:
      return kGeneralFailure;
  }
}

std::string_view WriteFailureOf(const dos::Failure& failure) {
  return failure.diskFull ? kDiskFull : kWriteFailure;
}

}  // namespace

std::optional<std::string> CommandOfArguments(int argc, const char* const argv[]) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option != "/C" && option != "/c") return std::nullopt;
  std::string command;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) command += ' ';
    command += argv[i];
  }
  return command;
}

std::string UsageText() {
  std::string text =
      "TALLYCMD, the command interpreter of TALLYUP\n"
      "Usage: tallycmd /C command\n"
      "Commands:";
  for (const CommandEntry& entry : CommandTable()) {
    text += ' ';
    text += entry.name;
    if (!entry.alias.empty()) {
      text += " (";
      text += entry.alias;
      text += ')';
    }
  }
  text += "\n\"command /?\" tells more.";
  return text;
}

int RunCommandLine(std::string_view text) {
  Session session;
  try {
    const auto parsed = ParseCommandLine(text);
    if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
      session.Report(refusal->message);
    } else {
      const CommandLine& line = std::get<CommandLine>(parsed);
      RunCommand(line.command, line.redirection, session);
    }
  } catch (const CommandFailure& failure) {
    session.Report(failure.message);
  } catch (const dos::DosError& error) {
    session.Report(MessageOf(error.failure));
  } catch (const std::bad_alloc&) {
    session.Report(kOutOfMemory);
  }
  try {
    session.FinishOutput();
  } catch (const dos::DosError& error) {
    session.Report(WriteFailureOf(error.failure));
  }
  session.FinishMessages();
  return session.failed() ? 1 : 0;
}

}  // namespace tallycmd
