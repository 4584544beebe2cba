#include <time.h>

#include <cerrno>

#include "host/clock.h"

namespace host {

TimeOfDay ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  TimeOfDay t;
  t.hours = local.tm_hour;
  t.minutes = local.tm_min;
  t.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return t;
}

void SleepMilliseconds(int milliseconds) {
  timespec request{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

void PauseBriefly() { SleepMilliseconds(10); }

long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace host
