#include "app/clock_text.h"

#include <cstdio>

namespace app {

std::string ClockText(const dos::TimeOfDay& time) {
  long total = time.hours * 3600L + time.minutes * 60L + time.seconds;
  if (time.hundredths >= 50) ++total;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

int SecondsValue(const std::string& clockText) {
  if (clockText.size() < 8) return 0;
  return (clockText[6] - '0') * 10 + (clockText[7] - '0');
}

}  // namespace app
