#pragma once

namespace app {

struct Run;

// Steps 51 to 69: for each record of the list file, the interpreter lists
// its path into the scratch listing and the listing's items are counted.
void CountDirectories(Run& run);

}  // namespace app
