#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/child_programs.h"
#include "host/files.h"
#include "host/names.h"
#include "host/posix.h"
#include "host/rights.h"
#include "host/terminal.h"
#include "support/lean/text.h"

extern char** environ;

namespace host {

namespace {

// One pipe carries every captured child's output, made at the first and
// held by the program for the run, and the child's end is told by its
// SIGCHLD, held back for the run and read from a signalfd: a pipe made and
// taken down for each command costs the pipe, a second wakeup (at its end,
// then at the child's), and a pidfd as much again. The read end does not
// block, for what is left once the child has ended. Nobody but the waited
// child holds the write end's other copies: the program's are closed in
// every child, which starts with no signal held (posix.h).
struct RunOutputPipe {
  int read = -1;
  int write = -1;
  int childEnded = -1;  // the signalfd of SIGCHLD
};
RunOutputPipe g_outputPipe;

host::HostError MakeRunOutputPipe() {
  if (g_outputPipe.childEnded >= 0) return {};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return host::LastHostError();
  sigset_t childEnded;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, nullptr);
  const int signals = signalfd(-1, &childEnded, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
    const host::HostError error = host::LastHostError();
    if (signals >= 0) close(signals);
    close(ends[0]);
    close(ends[1]);
    sigprocmask(SIG_UNBLOCK, &childEnded, nullptr);
    return error;
  }
  g_outputPipe = {ends[0], ends[1], signals};
  return {};
}

// Takes the SIGCHLD waiting (a signal that is not real-time waits once,
// however often it came); one of an earlier child's is only a wakeup more.
void TakeChildEnded() {
  signalfd_siginfo ended;
  while (read(g_outputPipe.childEnded, &ended, sizeof ended) < 0 && errno == EINTR) {
  }
}

// What waits in the run's pipe, handed on; it never blocks.
void DrainRunOutputPipe(const std::function<void(std::string_view)>& onOutput) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(g_outputPipe.read, buffer, sizeof buffer);
    if (got > 0) {
      onOutput(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// The null device, for a child's standard input.
struct NullDevice {
  int handle = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ~NullDevice() {
    if (handle >= 0) close(handle);
  }
};

// A child is never left running behind the program's back: however the
// program leaves the wait (its screen text could not be kept, say), the
// child is ended and waited for first.
struct WaitedChild {
  pid_t pid;
  bool waited = false;
  int Wait() {
    waited = true;
    return WaitForChild(pid);
  }
  ~WaitedChild() {
    if (waited) return;
    kill(pid, SIGKILL);
    WaitForChild(pid);
  }
};

// What a child apart is given, as su - and sudo's env_reset give it: the
// user's login entries, and of the program's environment only the entries
// that say how to run and show (the first of each name). A uid without an
// entry of its own is named by its number, at home in the root.
std::vector<std::string> LoginEnvironmentOf(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  const std::string name = found ? found->pw_name : std::to_string(uid);
  const std::string shell = found && found->pw_shell[0] != '\0' ? found->pw_shell : "/bin/sh";
  std::vector<std::string> entries = {
      "HOME=" + std::string(found && found->pw_dir[0] != '\0' ? found->pw_dir : "/"),
      "USER=" + name,
      "LOGNAME=" + name,
      "SHELL=" + shell,
      "PATH=/usr/local/bin:/usr/bin:/bin",
  };
  std::vector<std::string_view> kept;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view text(*e);
    const std::string_view key = text.substr(0, text.find('='));
    if (key.size() == text.size()) continue;
    // And the run's word that root started it, by which the interpreter
    // keeps to the run's ground (rights.h).
    const bool wanted = key == "COMSPEC" || key == "TERM" || key == "LANG" || key == "LANGUAGE" ||
                        key.substr(0, 3) == "LC_" || key == host::kStartedAsRootName;
    bool seen = false;
    for (const std::string_view k : kept) seen = seen || k == key;
    if (!wanted || seen) continue;
    kept.push_back(key);
    entries.emplace_back(text);
  }
  return entries;
}

// The environment of a child apart, made once: the process is its user for
// good once it has become one.
char* const* ApartEnvironment() {
  static const std::vector<std::string> entries = LoginEnvironmentOf(geteuid());
  static const std::vector<char*> pointers = [] {
    std::vector<char*> list;
    for (const std::string& e : entries) list.push_back(const_cast<char*>(e.c_str()));
    list.push_back(nullptr);
    return list;
  }();
  return pointers.data();
}

std::string SignalName(int signalNumber) {
  std::string name = "signal " + std::to_string(signalNumber);
  if (const char* abbreviation = sigabbrev_np(signalNumber)) {
    name += " (SIG";
    name += abbreviation;
    name += ")";
  }
  return name;
}

}  // namespace

void CommandTextToLog::Write(std::string_view bytes) {
  // Whatever the command wrote (the interpreter of another user's, traced by
  // that user, writes anything) reaches a terminal with no control byte.
  WriteIgnoringFailures(kStandardError, lean::EscapeControlBytes(bytes, true).view());
}

void CommandTextToLog::Finish() {}

ChildEnd RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  host::Handle workingDirectory, ChildScreen screen,
                  const std::function<void(std::string_view)>& onOutput) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ChildStart start;
  start.program = program.c_str();
  start.arguments = argv.data();
  start.environment = environ;
  if (workingDirectory != host::kWorkingDirectory) {
    start.workingDirectory = host::DescriptorOf(workingDirectory);
  }
  // No child reads the program's keyboard: its input is the run's lock,
  // which it holds so until it ends, or else the null device.
  std::optional<NullDevice> nullDevice;
  start.input = ChildrenInput();
  if (start.input < 0) {
    nullDevice.emplace();
    if (nullDevice->handle < 0) return ChildEnd{host::LastHostError()};
    start.input = nullDevice->handle;
  }
  if (screen == ChildScreen::kCapturedApart) {
    start.ownSession = true;
    start.environment = ApartEnvironment();
  }
  if (screen != ChildScreen::kStandardError) {
    if (const host::HostError error = MakeRunOutputPipe(); error.failed()) return {error};
    start.output = ChildOutput::kToHandle;
    start.handle = g_outputPipe.write;
  }

  const StartedChild started = StartChild(start);
  if (started.pid < 0) return ChildEnd{host::HostError{started.error}, true};
  WaitedChild child{started.pid};

  std::optional<int> status;
  if (start.output == ChildOutput::kToHandle) {
    while (!status) {
      pollfd waits[2] = {{g_outputPipe.read, POLLIN, 0}, {g_outputPipe.childEnded, POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return {host::LastHostError()};
      }
      const bool ended = waits[1].revents != 0;
      if (ended) TakeChildEnded();
      // Whatever the child wrote before it ended is in the pipe by now.
      if ((waits[0].revents & POLLIN) || ended) DrainRunOutputPipe(onOutput);
      if (ended) {
        int endedStatus = 0;
        if (EndedChildStatus(started.pid, endedStatus)) status = endedStatus;
      }
    }
    child.waited = true;
  }
  if (!status) status = child.Wait();
  if (WIFSIGNALED(*status)) {
    return {.killed = ChildKilled{WTERMSIG(*status), SignalName(WTERMSIG(*status))}};
  }
  return {};
}

}  // namespace host
