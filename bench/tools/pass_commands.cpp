// The commands of the counting passes and nothing else: for each listing
// path read from standard input (one a line), the delete, listing and
// separator commands, each started through INTERPRETER /C the way the
// program starts it in stream mode (host/child_start_posix.cpp) and waited
// for. What a run costs beyond this is the program's own work.
//
//   pass_commands INTERPRETER <paths

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "host/posix.h"

extern char** environ;

namespace {

bool Run(const char* interpreter, const std::string& command) {
  char* argv[] = {const_cast<char*>(interpreter), const_cast<char*>("/C"),
                  const_cast<char*>(command.c_str()), nullptr};
  host::ChildStart start;
  start.program = interpreter;
  start.arguments = argv;
  start.environment = environ;
  start.output = host::ChildOutput::kJoinedToStandardError;
  const host::StartedChild child = host::StartChild(start);
  if (child.pid < 0) {
    std::fprintf(stderr, "pass_commands: %s: %s\n", interpreter, std::strerror(child.error));
    return false;
  }
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pass_commands INTERPRETER <paths\n");
    return 2;
  }
  std::string path;
  while (std::getline(std::cin, path)) {
    if (!Run(argv[1], "if exist spit.dog del spit.dog") ||
        !Run(argv[1], "dir/b " + path + " >>spit.dog") || !Run(argv[1], "echo --- >>spit.dog"))
      return 1;
  }
  return 0;
}
