#pragma once

namespace app {

// Channel #1 carries the list file and then the page; channel #2 the
// scratch listing and then the temporary page.
inline constexpr int kListChannel = 1;
inline constexpr int kPageChannel = 1;
inline constexpr int kScratchChannel = 2;
inline constexpr int kTemporaryPageChannel = 2;

}  // namespace app
