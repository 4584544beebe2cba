// The floor under a run of the program: COUNT starts of a program that does
// nothing, each started and waited for the way the program starts its
// command interpreter in stream mode: the program's own start primitive
// (host/child_start_posix.cpp), standard output joined to standard error.
//
//   spawn_floor COUNT PROGRAM [ARGUMENTS...]

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/posix.h"

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: spawn_floor COUNT PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  host::ChildStart start;
  start.program = argv[2];
  start.arguments = argv + 2;
  start.environment = environ;
  start.output = host::ChildOutput::kJoinedToStandardError;

  for (long i = 0; i < count; ++i) {
    const host::StartedChild child = host::StartChild(start);
    if (child.pid < 0) {
      std::fprintf(stderr, "spawn_floor: %s: %s\n", argv[2], std::strerror(child.error));
      return 1;
    }
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return 0;
}
