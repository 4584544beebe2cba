#pragma once

// What a run leaves behind and says, in the forms in which the Linux
// program's and the Windows program's runs of one site must agree.

#include <map>
#include <string>
#include <vector>

namespace wine {

// Every entry under `dir` by its path from there ("files/util/a.zip"), with
// a file's bytes or "<directory>"; the paths and names in `left` are left
// out, in whichever directory a name stands, and
// the lock files that only the Linux program makes.
std::map<std::string, std::string> Tree(const std::string& dir,
                                        const std::vector<std::string>& left = {});

// What standard error tells a person on either host: the warnings whole,
// and a failure line up to its DOS name ("tallyup: error 53 at step 71:
// INDEX.HTM"), the host path and the host's reason being the host's own.
std::vector<std::string> HostNeutralLines(const std::string& err);

}  // namespace wine
