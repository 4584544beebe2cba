#pragma once

#include <string>
#include <string_view>

#include "app/installation_settings.h"
#include "support/console/console.h"
#include "support/errors/step_table.h"

namespace app {

// The version, as the title line and --version show it.
inline constexpr std::string_view kVersion = "1.1";

// The title line: the product's title and version, one blank, and the
// publisher's notice of this installation.
std::string TitleLine(const InstallationSettings& settings);

struct Run;

// Steps 3 to 14: the usage screen, in its colours.
void ShowUsageScreen(Run& run);

// The usage screen's lines as plain text, each ending with LF.
std::string UsageText(const InstallationSettings& settings);

// Steps 24 to 26: the screen cleared and the title shown.
void ShowTitle(Run& run);

// A phase's heading on the progress screen: its colour at `colourStep`,
// its text at `textStep`.
void ShowHeading(Run& run, errors::StepNumber colourStep, errors::StepNumber textStep,
                 std::string_view text, bool lineEnd);

// A progress dot, in the colour in force, at `step`.
void ShowDot(Run& run, errors::StepNumber step, bool lineEnd = false);

// Steps 113 to 115: the closing message.
void ShowClosingMessage(Run& run);

// Said once, on a line of its own, by a run that waits for another run in
// the same working directory to end.
inline constexpr std::string_view kWaitingLine =
    "Waiting for another run in this directory to end ...";

// The smallest terminal that shows every screen of a run whole: the error
// screen's rows, and the widest line of the title, the usage screen, the
// error screen with this installation's settings and the waiting line.
console::Console::ScreenNeeds ScreensNeed(const InstallationSettings& settings);

}  // namespace app
