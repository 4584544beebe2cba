#pragma once

#include <cstdint>
#include <string_view>

#include "app/installation_settings.h"
#include "app/run_state.h"
#include "support/console/console.h"
#include "support/dos/terminal.h"
#include "support/errors/error_trap.h"
#include "support/errors/step_table.h"

namespace dos {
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

// What the statements of a run work with.
struct Run {
  console::Console& console;
  errors::ErrorTrap& trap;
  files::Channels& channels;
  CommandRunner& commands;
  RunState& state;
  dos::WorkingDirectoryLock& lock;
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
    dos::RecordStep(step.value());
  }
};

}  // namespace app
