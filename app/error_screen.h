#pragma once

#include <cstddef>
#include <string>

#include "app/installation_settings.h"
#include "host/clock.h"

namespace app {

struct Run;

// The error screen's rows: its fifteen lines, an empty one, the pause count
// on row 17 and the row below it, all inside the scrolling window above the
// last row, so that the count never scrolls the numbers away.
inline constexpr int kErrorScreenRows = 19;

// The error screen's widest row with this installation's contact texts;
// every other row is narrower.
std::size_t ErrorScreenWidth(const InstallationSettings& settings);

// The time of day as "HH:MM:SS", as the pause reads the clock: hundredths
// of 50 or more round up to the next second, carrying on; the hours are not
// wrapped (23:59:59.50 reads "24:00:00").
std::string ClockText(const host::TimeOfDay& time);

// The number that characters 7 and 8 of the clock text read as.
int SecondsValue(const std::string& clockText);

// Where every trapped failure of a run goes: the error and step numbers,
// where to find help, a pause of about twenty seconds with a bell each
// second, and the end of the run. Gives the run's exit status.
int ShowErrorScreen(Run& run);

}  // namespace app
