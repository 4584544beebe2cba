#pragma once

namespace app {

struct Run;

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
