#pragma once

// The whole program as main calls it: the process made safe and set up
// first, the settings read and the working directory taken before anything
// of the run is opened, then the run under its trap.

namespace app {

// Gives the exit status.
int RunTallyupProgram(int argc, char** argv);

// The fatal report of a run that could not even make its console or its
// trap, or whose fatal report itself failed: memory ran out. It takes no
// memory. Gives the exit status. A silent run (-q) writes its line on
// standard error alone.
int ReportWithoutConsole(int number, bool silent = false);

}  // namespace app
