// Preloaded into the program under test: the wall clock and the monotonic
// clock run FAST_CLOCK_SPEED times faster (default 100) and sleeps are that
// much shorter, so waits on the clock finish quickly without the program knowing.
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);
using Nanosleep = int (*)(const timespec*, timespec*);
using ClockNanosleep = int (*)(clockid_t, int, const timespec*, timespec*);

long double Speed() {
  static long double speed = [] {
    const char* text = std::getenv("FAST_CLOCK_SPEED");
    const long double value = text ? std::strtold(text, nullptr) : 100.0L;
    return value > 0 ? value : 100.0L;
  }();
  return speed;
}

ClockGettime RealClockGettime() {
  static auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real;
}

long double Seconds(const timespec& ts) { return ts.tv_sec + ts.tv_nsec / 1e9L; }

timespec FromSeconds(long double s) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(s);
  ts.tv_nsec = static_cast<long>((s - ts.tv_sec) * 1e9L);
  return ts;
}

// Each fake clock starts at its real time of the first reading.
long double Origin(clockid_t id, const timespec& now) {
  if (id == CLOCK_MONOTONIC) {
    static long double monotonic = Seconds(now);
    return monotonic;
  }
  static long double realtime = Seconds(now);
  return realtime;
}

long double FastNow(clockid_t id) {
  timespec now{};
  RealClockGettime()(id, &now);
  const long double origin = Origin(id, now);
  return origin + (Seconds(now) - origin) * Speed();
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, timespec* ts) {
  if (id != CLOCK_REALTIME && id != CLOCK_MONOTONIC) return RealClockGettime()(id, ts);
  *ts = FromSeconds(FastNow(id));
  return 0;
}

int gettimeofday(struct timeval* tv, void*) {
  const timespec ts = FromSeconds(FastNow(CLOCK_REALTIME));
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  return 0;
}

time_t time(time_t* out) {
  const time_t now = static_cast<time_t>(FastNow(CLOCK_REALTIME));
  if (out) *out = now;
  return now;
}

int nanosleep(const timespec* request, timespec* remain) {
  static auto real = reinterpret_cast<Nanosleep>(dlsym(RTLD_NEXT, "nanosleep"));
  const timespec shorter = FromSeconds(Seconds(*request) / Speed());
  return real(&shorter, remain);
}

int clock_nanosleep(clockid_t id, int flags, const timespec* request, timespec* remain) {
  static auto real = reinterpret_cast<ClockNanosleep>(dlsym(RTLD_NEXT, "clock_nanosleep"));
  if (flags & TIMER_ABSTIME) return real(id, flags, request, remain);
  const timespec shorter = FromSeconds(Seconds(*request) / Speed());
  return real(id, flags, &shorter, remain);
}

}  // extern "C"
