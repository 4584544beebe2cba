#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/installation_settings.h"
#include "host/terminal.h"
#include "support/console/console.h"
#include "support/errors/error_trap.h"
#include "support/errors/step_table.h"

namespace host {
class WorkingDirectoryLock;
}
namespace files {
class Channels;
class PageReplacement;
}  // namespace files

namespace app {

class CommandRunner;
class Notices;
struct RunDirectory;
struct RunOptions;

// One directory of the list file with its count.
struct DirectoryRecord {
  std::string leadText;
  std::string listingPath;
  std::string trailText;
  float entryCount = 0;
};

// The list file holds at most this many records that a run uses.
inline constexpr int kRecordLimit = 1000;

// Everything one run knows. Every number is single precision, as counted.
struct RunState {
  std::string argument;
  std::string listName;
  std::string pageName;
  std::string totalLead;
  std::string totalTrail;
  // Slots 0 to 1000; slot 0 is never used, record r of the file is slot r.
  std::vector<DirectoryRecord> records = std::vector<DirectoryRecord>(kRecordLimit + 1);
  float recordsRead = 0;
  float recordsCounted = 0;
  float grandTotal = 0;
  std::string scratchItem;
};

// What the statements of a run work with.
struct Run {
  console::Console& console;
  errors::ErrorTrap& trap;
  files::Channels& channels;
  CommandRunner& commands;
  RunState& state;
  host::WorkingDirectoryLock& lock;
  files::PageReplacement& replacement;
  const InstallationSettings& settings;
  Notices& notices;
  const RunDirectory& directory;
  const RunOptions& options;
  // The command tail the run was started with, the options taken off.
  std::string_view commandTail;

  // The run enters the statement that carries this step number.
  void Step(errors::StepNumber step) {
    trap.Enter(step.value());
    host::RecordStep(step.value());
  }
};

}  // namespace app
