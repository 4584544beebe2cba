#pragma once

#include <string>

namespace app {

// The title line: the product's title and version, one blank, and the
// publisher's notice of this installation.
std::string TitleLine();

struct Run;

// Steps 3 and 4: the title line in its colour, the usage screen's first
// line; alone, it is all that --version shows.
void ShowUsageTitle(Run& run);

// Steps 3 to 14: the usage screen, in its colours.
void ShowUsageScreen(Run& run);

// Steps 24 to 26: the screen cleared and the title shown.
void ShowTitle(Run& run);

// Steps 113 to 115: the closing message.
void ShowClosingMessage(Run& run);

}  // namespace app
