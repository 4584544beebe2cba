#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/child_programs.h"
#include "host/posix.h"

namespace host {
namespace {

// A handler is undone by the exec anyway; it is reset before, so that it
// cannot run in the child while the child still shares the program's memory.
__attribute__((no_sanitize("address", "undefined"))) void ResetChangedSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (const int signalNumber : kFailureSignals) sigaction(signalNumber, &standard, nullptr);
  for (const int signalNumber : kEndingSignals) sigaction(signalNumber, &standard, nullptr);
  sigaction(kSuspendSignal, &standard, nullptr);
}

// The child runs here until its exec, while the program waits: one start
// at a time.
constexpr size_t kChildStackSize = 64 * 1024;
alignas(16) char g_childStack[kChildStackSize];

// The child being waited for, for the signal path: set before the ending
// signals may run again after its start, and cleared with them held, as it
// is reaped, so that the signal path never ends a process that only has its
// number.
volatile sig_atomic_t g_waitedChild = 0;

// The program's own number, for the child to tell whether its parent is
// still the program: the program never forks a copy of itself.
pid_t Program() {
  static const pid_t program = getpid();
  return program;
}

struct ChildRun {
  const ChildStart* start;
  pid_t program;       // the child's parent
  sigset_t mask;       // the child's: empty
  volatile int error;  // written by the child when it cannot go on
};

[[noreturn]] void GiveUp(ChildRun& run) {
  run.error = errno;
  _exit(127);
}

// The standard handles are never closed (host::MakeStandardHandlesSafe), so
// no handle handed to the child stands in a standard handle's place already.
bool Duplicate(int from, int to) { return dup2(from, to) == to; }

// Whatever the program holds, and whatever its caller left open for it,
// stays the program's: the child keeps its three standard handles alone.
__attribute__((no_sanitize("address", "undefined"))) void CloseAllButStandardHandles() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = 1024;
  for (rlim_t handle = 3; handle < limit.rlim_cur; ++handle) close(static_cast<int>(handle));
}

// Only calls that are safe in a child that shares the program's memory.
__attribute__((no_sanitize("address", "undefined"))) int ChildMain(void* argument) {
  ChildRun& run = *static_cast<ChildRun*>(argument);
  const ChildStart& start = *run.start;
  ResetChangedSignals();
  // The child ends with the program. A program killed before the child
  // could ask for that has left it to another parent: it starts nothing.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) GiveUp(run);
  if (getppid() != run.program) _exit(127);
  if (start.ownSession && setsid() < 0) GiveUp(run);
  if (start.input >= 0 && !Duplicate(start.input, STDIN_FILENO)) GiveUp(run);
  switch (start.output) {
    case ChildOutput::kToHandle:
      if (!Duplicate(start.handle, STDOUT_FILENO) || !Duplicate(start.handle, STDERR_FILENO))
        GiveUp(run);
      break;
    case ChildOutput::kJoinedToStandardError:
      if (!Duplicate(STDERR_FILENO, STDOUT_FILENO)) GiveUp(run);
      break;
  }
  if (start.workingDirectory >= 0 && fchdir(start.workingDirectory) != 0) GiveUp(run);
  CloseAllButStandardHandles();
  sigprocmask(SIG_SETMASK, &run.mask, nullptr);
  execve(start.program, start.arguments, start.environment);
  GiveUp(run);
}

}  // namespace

StartedChild StartChild(const ChildStart& start) {
  ChildRun run{&start, Program(), {}, 0};
  sigemptyset(&run.mask);
  // No handler of the program may run in the child before it has reset
  // them: every signal waits until the child has started.
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  const pid_t pid =
      clone(ChildMain, g_childStack + kChildStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &run);
  const int cloneError = errno;
  if (pid > 0) g_waitedChild = pid;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (pid < 0) return StartedChild{-1, cloneError};
  if (run.error != 0) {
    WaitForChild(pid);
    return StartedChild{-1, run.error};
  }
  return StartedChild{pid, 0};
}

namespace {

// The status of an ended child from what waitid tells of it.
int WaitStatusOf(const siginfo_t& ended) {
  if (ended.si_code == CLD_EXITED) return (ended.si_status & 0xff) << 8;
  return (ended.si_status & 0x7f) | (ended.si_code == CLD_DUMPED ? 0x80 : 0);
}

// The child has ended and is not yet waited for, so its number is not yet
// another's: the signal path is told that there is no child to end before
// it is waited for, and never ends a process that only has its number.
int Reap(pid_t child, const siginfo_t& ended) {
  if (g_waitedChild == child) g_waitedChild = 0;
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  // Waited for by the signal path meanwhile.
  return reaped == child ? status : WaitStatusOf(ended);
}

}  // namespace

int WaitForChild(pid_t child) {
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  return Reap(child, ended);
}

bool EndedChildStatus(pid_t child, int& status) {
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT | WNOHANG) < 0) {
    if (errno != EINTR) {
      status = WaitForChild(child);
      return true;
    }
  }
  if (ended.si_pid == 0) return false;
  status = Reap(child, ended);
  return true;
}

void EndChildNow() noexcept {
  const pid_t child = g_waitedChild;
  if (child <= 0) return;
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  g_waitedChild = 0;
}

}  // namespace host
