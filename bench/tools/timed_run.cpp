// Runs one command and appends to a result file how long it took, its peak
// memory and its exit status:
//
//   timed_run RESULT_FILE PROGRAM [ARGUMENTS...]
//
// The line is "seconds max_rss_kb user_seconds system_seconds status". The
// peak memory is what wait4 reports for the child, which is the larger of
// its own and that of any child it waited for.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: timed_run RESULT_FILE PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  timespec start{}, stop{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ);
  if (failed != 0) {
    std::fprintf(stderr, "timed_run: cannot start %s: %s\n", argv[2], std::strerror(failed));
    return 2;
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("timed_run: wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &stop);

  std::FILE* out = std::fopen(argv[1], "a");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(out, "%.6f %ld %.6f %.6f %d\n", Seconds(stop) - Seconds(start), usage.ru_maxrss,
               Seconds(usage.ru_utime), Seconds(usage.ru_stime), code);
  std::fclose(out);
  return code;
}
