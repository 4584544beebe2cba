#pragma once

namespace host {

// The host's local time of day, as DOS gives it.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

TimeOfDay ReadTimeOfDay();

// A short sleep between two readings of the clock, so that a wait on the
// clock does not keep a processor busy.
void PauseBriefly();

// Sleeps for the given number of milliseconds.
void SleepMilliseconds(int milliseconds);

// Milliseconds from a fixed moment, never going back: for measuring a wait.
long long MonotonicMilliseconds();

}  // namespace host
