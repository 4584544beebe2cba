#pragma once

// The working directory as the run finds it at its start: held by a handle
// that every file of the run is reached from, and, when root runs, whose
// rights the run takes there; and its lock, one run at a time in it.

#include "host/directories.h"
#include "host/rights.h"

namespace app {

struct Run;

struct RunDirectory {
  host::WorkingDirectory held;
  host::RootRights rights;
};

// First thing in the program, before any file of the run is opened or made.
RunDirectory TakeRunDirectory();

// Step 20, before the list file is opened, the first file of the run: a
// working directory that could not be held stops the run as the list file's
// open would (67 at a descriptor limit); one that root may not run in stops
// it with 70 and a line on standard error that names the directory and why.
void CheckRunDirectory(Run& run);

// How long a run waits for another run in its working directory to end.
inline constexpr long long kDirectoryWaitMilliseconds = 10 * 60 * 1000;

// Step 47: one run at a time in a working directory. The run takes the
// working directory's lock before it touches the scratch listing or the
// temporary page and holds it to its end. While another run holds it, the
// run says so once, on a line of its own, and waits; past the bound it stops
// with error 70, having changed nothing. Where the directory cannot be
// locked at all, the run goes on without the lock; a lock that the run may
// not take (its file is not the run's to open) stops it with 70, naming it.
void TakeWorkingDirectory(Run& run);

}  // namespace app
