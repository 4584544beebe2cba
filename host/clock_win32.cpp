#include <windows.h>

#include "host/clock.h"

namespace host {

TimeOfDay ReadTimeOfDay() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  TimeOfDay t;
  t.hours = local.wHour;
  t.minutes = local.wMinute;
  t.seconds = local.wSecond > 59 ? 59 : local.wSecond;
  t.hundredths = local.wMilliseconds / 10;
  return t;
}

void SleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void PauseBriefly() { SleepMilliseconds(10); }

long long MonotonicMilliseconds() { return static_cast<long long>(GetTickCount64()); }

}  // namespace host
