// The floor under a run of the program: COUNT starts of a program that does
// nothing, each started and waited for the way the program starts its
// command interpreter in stream mode (posix_spawn, standard output joined
// to standard error, the signals the program changes set back to their
// defaults, an empty signal mask).
//
//   spawn_floor COUNT PROGRAM [ARGUMENTS...]

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: spawn_floor COUNT PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  char** childArguments = argv + 2;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&defaults, s);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  for (long i = 0; i < count; ++i) {
    pid_t child = 0;
    const int failed =
        posix_spawn(&child, childArguments[0], &actions, &attributes, childArguments, environ);
    if (failed != 0) {
      std::fprintf(stderr, "spawn_floor: %s: %s\n", childArguments[0], std::strerror(failed));
      return 1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return 0;
}
