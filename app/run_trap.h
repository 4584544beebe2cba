#pragma once

// The one trap of a run: every failure of the run is caught here once, the
// first numbered one goes to the error screen, and anything after it, or
// anything without a number, ends in the fatal report.

#include "support/errors/raise.h"

namespace app {

struct Run;

// The exception being handled, as a raised error. Memory that ran out is out
// of string space; failures that no operation turned into a number of their
// own are internal errors.
errors::RaisedError RaisedFailure();

// Runs `body`, the run, under the trap: it gives the exit status of its end
// (EndRun), or it fails, and the status is that of the error screen's end or
// of the fatal report.
int RunUnderTrap(Run& run, int (*body)(Run&));

}  // namespace app
