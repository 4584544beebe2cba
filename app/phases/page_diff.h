#pragma once

#include <string>
#include <string_view>

namespace app {

// The changes from `before` to `after` as a unified diff, in the form that
// diff -u writes and patch applies: the two labels, then hunks of changed
// lines with three lines of context, lines compared byte for byte (a CR
// before the LF is part of the line), a last line without its line end
// marked "\ No newline at end of file". Empty when the texts are the same.
// Lines the texts share at their start and end are matched first; between
// them the fewest lines are removed and added, except where the lines
// between are so many that all of them are given as removed and added.
std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view beforeLabel, std::string_view afterLabel);

}  // namespace app
