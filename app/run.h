#pragma once

#include <cstdint>

#include "app/run_state.h"
#include "support/console/console.h"
#include "support/errors/error_trap.h"

namespace files {
class Channels;
}

namespace app {

class CommandRunner;

// What the statements of a run work with.
struct Run {
  console::Console& console;
  errors::ErrorTrap& trap;
  files::Channels& channels;
  CommandRunner& commands;
  RunState& state;

  // The run enters the statement that carries this step number.
  void Step(std::uint16_t step) { trap.Enter(step); }
};

}  // namespace app
