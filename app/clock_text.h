#pragma once

#include <string>

#include "support/dos/clock.h"

namespace app {

// The time of day as "HH:MM:SS": hundredths of 50 or more round up to the
// next second, carrying on; the hours are not wrapped (23:59:59.50 reads
// "24:00:00").
std::string ClockText(const dos::TimeOfDay& time);

// The number that characters 7 and 8 of the clock text read as.
int SecondsValue(const std::string& clockText);

}  // namespace app
