#pragma once

// For the POSIX implementations alone (and the benchmarks' tools): a handle
// is a file descriptor, the signals the program changes, and the start of a
// child program. Written with the C library and POSIX alone, without
// exceptions.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>

#include "host/errors.h"
#include "host/files.h"

namespace host {

// For the POSIX implementations alone: a handle is a file descriptor, and
// the working directory pseudo-handle is AT_FDCWD.

static_assert(kWorkingDirectory.value == AT_FDCWD);

inline int DescriptorOf(Handle handle) { return static_cast<int>(handle.value); }
inline Handle HandleOf(int descriptor) { return Handle{descriptor}; }

// The failure the last host call reported.
inline HostError LastHostError() { return HostError{errno}; }

// For the POSIX implementations alone: every signal the program changes for
// its own running, in one place. A child program gets each of them back at
// its default.

// Failures in disguise, ignored: a closed pipe is a failed write, a file
// size limit a full disk.
inline constexpr int kFailureSignals[] = {SIGPIPE, SIGXFSZ};
// The terminal is given back, where a console holds it, and the signal
// report written before these end the process.
inline constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};
// Gives the terminal back before the process stops, and takes it again after.
inline constexpr int kSuspendSignal = SIGTSTP;

// For the POSIX implementations alone (the child program, the benchmarks'
// floor): starting a child program with as few system calls as the host
// allows. The child shares the program's memory until it has started the
// new program (a clone that waits, as vfork does), only the signals the
// program changed are set back to their defaults, and nothing else is
// copied or reset. Written with the C library and POSIX alone, without
// exceptions.

// Where the child's standard output and standard error go.
enum class ChildOutput {
  kToHandle,               // both to `handle` (the write end of a pipe, say)
  kJoinedToStandardError,  // standard output to the program's standard error
};

struct ChildStart {
  const char* program = nullptr;     // a path: no search
  char* const* arguments = nullptr;  // argv, ending with a null pointer
  char* const* environment = nullptr;
  ChildOutput output = ChildOutput::kJoinedToStandardError;
  int handle = -1;  // for kToHandle
  // The child's standard input, by a handle of it; the program's own when -1.
  int input = -1;
  // The directory the child starts in, by a handle of it; the program's
  // working directory when -1.
  int workingDirectory = -1;
  // A session of its own, without a controlling terminal, in place of the
  // program's session and process group.
  bool ownSession = false;
};

struct StartedChild {
  pid_t pid = -1;  // to wait for; -1 when the child was not started
  int error = 0;   // the host's errno then
};

// Starts the program and returns once it runs (or could not be run: then
// the child has already been waited for). The child runs with every signal
// the program changed at its default (the lists above) and an empty
// signal mask, in its working directory, with its three standard handles
// and no other handle of the program's. It is killed when the program ends
// (also when the program is killed before the child could ask for that).
// Not for more than one thread at a time.
StartedChild StartChild(const ChildStart& start);

// Waits until the child has ended, and gives its wait status.
int WaitForChild(pid_t child);

// The wait status of a child that has ended, which is then waited for;
// false while it still runs.
bool EndedChildStatus(pid_t child, int& status);

// While the run holds its directory's lock (WorkingDirectoryLock), the
// lock's handle, read-only on an empty file: every child gets it as its
// standard input, in place of the null device, and so holds the directory
// until it has ended, whatever ends the program. -1 when none is held.
void SetChildrenInput(int handle);
int ChildrenInput();

}  // namespace host
