#pragma once

// The one way tests start a program: its directory, environment and limits
// from RunOptions, its standard handles from the test.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/tools/test_tools.h"

namespace test_tools {

// The descriptors a child gets as its handles 0, 1 and 2; -1 leaves that
// handle closed. The test's own copies above 2 never reach the program.
struct ChildHandles {
  int input = -1;
  int output = -1;
  int error = -1;
};

// The child's environment: the test's own, with `options`' entries, the
// names it unsets removed, and the preloaded libraries it asks for.
std::vector<std::string> ChildEnvironment(const RunOptions& options);

// Starts argv[0] (a path); in a process group of its own when `ownGroup`,
// so that a signal can reach the program and every command it runs. Gives
// the child's process id; the caller waits for it.
pid_t StartChild(const std::vector<std::string>& argv, const RunOptions& options,
                 const ChildHandles& handles, bool ownGroup = false);

}  // namespace test_tools
