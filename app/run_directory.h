#pragma once

// The working directory as the run finds it at its start: held by a handle
// that every file of the run is reached from, and, when root runs, whose
// rights the run takes there.

#include "support/dos/root_rights.h"
#include "support/dos/working_directory.h"

namespace app {

struct Run;

struct RunDirectory {
  dos::WorkingDirectory held;
  dos::RootRights rights;
};

// First thing in the program, before any file of the run is opened or made.
RunDirectory TakeRunDirectory();

// Step 20, before the list file is opened, the first file of the run: a
// working directory that could not be held stops the run as the list file's
// open would (67 at a descriptor limit); one that root may not run in stops
// it with 70 and a line on standard error that names the directory and why.
void CheckRunDirectory(Run& run);

}  // namespace app
