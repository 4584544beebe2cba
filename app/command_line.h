#pragma once

// The program's command line: the options in front of the page's name, and
// what --help and --version print.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/installation_settings.h"
#include "host/errors.h"

namespace app {

struct Run;

// A directory of -C that could not be entered, with why.
struct DirectoryNotEntered {
  std::string directory;
  host::HostError error;
};

// What the options ask of a run.
struct RunOptions {
  bool quiet = false;   // -q, --quiet: nothing on standard output
  bool check = false;   // --check (and --diff): nothing replaced
  bool diff = false;    // --diff: the changes on standard output
  bool strict = false;  // --strict: a warning fails the run
  // -C DIR, --directory=DIR, in the order given: each one entered from the
  // one before, as make and git take them.
  std::vector<std::string> directories;
  // Filled by EnterDirectories.
  std::optional<DirectoryNotEntered> notEntered;

  // Nothing of the screen reaches standard output.
  bool Silent() const { return quiet || diff; }
};

// The options read from the words of the command line, as far as they go.
struct CommandLine {
  RunOptions options;
  // The words the options took: the page's tail starts after them.
  std::size_t optionWords = 0;
  // An option without the directory it needs.
  std::optional<std::string> missingDirectory;
};

// Takes options from the front of `words` (blanks before one are skipped,
// a word of blanks alone is no word) until a word is none of them:
// -q/--quiet, --check, --diff, --strict, -C DIR (two words),
// --directory=DIR and --directory DIR. Whatever follows, "--", --help,
// --version, an unknown option or the page's name, is the tail's, read as
// it always was.
CommandLine TakeOptions(const std::vector<std::string>& words);

// --help: the usage screen's text, then the options, plain on standard
// output.
void WriteHelp(const InstallationSettings& settings);
// --version: the name and version, then the title line, plain.
void WriteVersion(const InstallationSettings& settings);
// An unknown option (`given` from the word that is none), or one that
// lacks its directory: a short usage on standard error.
void WriteUsageMistake(std::string_view given);
void WriteMissingDirectory(std::string_view option);
// -q without a name: the usage screen is not shown, so standard error says it.
void WriteNoNameGiven();

// Enters the directories of -C in turn, before the run takes its working
// directory, and keeps the first that could not be entered.
void EnterDirectories(RunOptions& options);

// Step 20, before the working directory is looked at: a directory of -C
// that could not be entered stops the run, as a cd that fails would,
// naming it (76 for one that is not there, 75 for one that may not be
// entered).
void CheckDirectoryEntered(Run& run);

}  // namespace app
