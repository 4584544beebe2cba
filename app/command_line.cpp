#include "app/command_line.h"

#include "app/failure_line.h"
#include "app/run.h"
#include "app/screens.h"
#include "app/texts.h"
#include "dos/failures.h"
#include "host/names.h"
#include "host/terminal.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace app {
namespace {

constexpr std::string_view kDirectoryOption = "--directory";

std::string_view WithoutLeadingBlanks(std::string_view word) {
  const std::size_t start = word.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : word.substr(start);
}

void WriteOut(std::string_view text) { host::WriteIgnoringFailures(host::kStandardOutput, text); }
void WriteError(std::string_view line) { WriteStandardErrorLine(Severity::kError, line); }

constexpr std::string_view kOptions =
    "\n"
    "Usage: tallyup [OPTION]... [--] NAME\n"
    "  -q, --quiet              nothing on standard output, only standard error\n"
    "  -C DIR, --directory=DIR  run in DIR, as after cd DIR\n"
    "      --check              count and make the new page, replace nothing:\n"
    "                           status 0 if the page would stay as it is, 1 if not\n"
    "      --diff               as --check, and the changes as a unified diff on\n"
    "                           standard output\n"
    "      --strict             a warning fails the run with status 3, before the\n"
    "                           page is replaced\n"
    "  -h, --help, /?           this help\n"
    "      --version            the version and the title line\n"
    "  --                       ends the options\n"
    "\n"
    "Exit status: 0 done, 1 the page would change (--check), 2 no NAME or a\n"
    "usage mistake, 3 a warning with --strict, else the error number.\n"
    "Manual: man tallyup, with every error number and what to do about it.\n";

constexpr std::string_view kUsage = "Usage: tallyup [OPTION]... [--] NAME | --help | --version";
constexpr std::string_view kTryHelp = "Try 'tallyup --help' or 'man tallyup' for more.";

}  // namespace

CommandLine TakeOptions(const std::vector<std::string>& words) {
  CommandLine line;
  RunOptions& options = line.options;
  std::size_t i = 0;
  for (; i < words.size(); ++i) {
    const std::string_view word = WithoutLeadingBlanks(words[i]);
    if (word.empty()) continue;
    if (word == "-q" || word == "--quiet") {
      options.quiet = true;
    } else if (word == "--check") {
      options.check = true;
    } else if (word == "--diff") {
      options.check = true;
      options.diff = true;
    } else if (word == "--strict") {
      options.strict = true;
    } else if (word == "-C" || word == kDirectoryOption) {
      if (i + 1 == words.size() || words[i + 1].empty()) {
        line.missingDirectory = std::string(word);
        break;
      }
      options.directories.push_back(words[++i]);
    } else if (word.starts_with(kDirectoryOption) && word[kDirectoryOption.size()] == '=') {
      const std::string_view directory = word.substr(kDirectoryOption.size() + 1);
      if (directory.empty()) {
        line.missingDirectory = std::string(kDirectoryOption);
        break;
      }
      options.directories.emplace_back(directory);
    } else {
      break;
    }
  }
  line.optionWords = i;
  return line;
}

void WriteHelp(const InstallationSettings& settings) {
  WriteOut(UsageText(settings) + std::string(kOptions));
}

void WriteVersion(const InstallationSettings& settings) {
  WriteOut(JoinTexts({kProgramName, " ", kVersion, "\n", TitleLine(settings), "\n"}));
}

void WriteUsageMistake(std::string_view given) {
  WriteError(std::string(kProgramName) + ": unknown option '" + std::string(given) + "'");
  WriteError(kUsage);
  WriteError(kTryHelp);
}

void WriteMissingDirectory(std::string_view option) {
  WriteError(std::string(kProgramName) + ": option '" + std::string(option) +
             "' needs a directory");
  WriteError(kUsage);
  WriteError(kTryHelp);
}

void WriteNoNameGiven() {
  WriteError(std::string(kProgramName) + ": no page name given");
  WriteError(kUsage);
}

void EnterDirectories(RunOptions& options) {
  for (const std::string& directory : options.directories) {
    const host::HostError error = host::ChangeCurrentDirectory(directory.c_str());
    if (error.failed()) {
      options.notEntered = DirectoryNotEntered{directory, error};
      return;
    }
  }
}

void CheckDirectoryEntered(Run& run) {
  run.Step(20);
  if (!run.options.notEntered) return;
  const DirectoryNotEntered& notEntered = *run.options.notEntered;
  const dos::Failure failure = dos::FailureOf(notEntered.error);
  errors::RaisedError error(errors::DirectoryChangeErrorNumber(failure));
  error.detail.hostError = failure.hostError;
  error.detail.cause = errors::Cause::kDirectoryNotEntered;
  errors::NameFile(error, notEntered.directory, "");
  throw error;
}

}  // namespace app
