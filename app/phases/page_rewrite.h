#pragma once

#include <string>

#include "app/run_ending.h"

namespace app {

struct Run;
struct DirectoryRecord;

// The temporary page, always in the current directory.
inline constexpr const char* kTemporaryPage = "tallyup.aaa";

// Steps 71 to 112: the page copied into the temporary page with the new
// list lines and the total line between its markers.
void RewritePage(Run& run);

// Steps 116 to 118: the temporary page, complete on stable storage, takes
// the page's place in one step; where it holds the page's own bytes, or the
// run only checks (--check, --diff), it is removed instead and the page
// left as it is. Gives how the run ends.
Outcome ReplacePage(Run& run);

// A list line: the lead text, the count's number form, one blank, the trail.
std::string CountLine(const std::string& lead, float count, const std::string& trail);

}  // namespace app
