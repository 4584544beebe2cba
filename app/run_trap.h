#pragma once

// The one trap of a run: every failure of the run is caught here once, the
// first numbered one goes to the error screen, and anything after it, or
// anything without a number, ends in the fatal report.

#include <functional>

#include "support/errors/raise.h"

namespace app {

struct Run;
class RunEndingServices;

// The exception being handled, as a raised error. Memory that ran out is out
// of string space; failures that no operation turned into a number of their
// own are internal errors.
errors::RaisedError RaisedFailure();

// Runs `body`, the run, under the trap; it ends through the end of the run
// (errors::EndRun) or a failure. Gives the run's exit status.
int RunUnderTrap(Run& run, RunEndingServices& ending, const std::function<void()>& body);

}  // namespace app
