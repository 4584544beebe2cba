// The command interpreter a run starts, seen from outside: as root in
// another user's directory it is that user's process, so it holds nothing of
// root's (no terminal, no session, no descriptor, no environment entry of
// root's) and a co-tenant who traces it cannot type into root's terminal; in
// every run it has its three standard handles alone; it ends with its run,
// whatever kills the program; and a listing that a signal cuts short is
// never counted.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/faults/fault_site.h"
#include "tests/tools/child_process.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr uid_t kUserWithoutEntry = 1234;
// Every text of root's holds this word, so that any of it that reaches the
// interpreter is seen there.
const std::string kRootsWord = "secret";

struct User {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name, home, shell;  // empty for a uid without an entry
};

// A user the host has an entry for, other than root, with a home and a
// shell of its own.
std::optional<User> HostUser() {
  std::optional<User> found;
  setpwent();
  while (const passwd* p = getpwent()) {
    if (p->pw_uid == 0 || p->pw_uid >= 65534 || p->pw_dir[0] == '\0' || p->pw_shell[0] == '\0')
      continue;
    found = User{p->pw_uid, p->pw_gid, p->pw_name, p->pw_dir, p->pw_shell};
    break;
  }
  endpwent();
  return found;
}

// Becomes `user` for good, in a child of the test.
void Become(const User& user) {
  if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(100);
}

// A site of one record, "A:" and the directory A of two files, and a second
// record GONE that names nothing (the interpreter says "File not found"),
// in `dir`, owned by `owner`.
const std::string kOldPage = CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
const std::string kNewPage = CrLf(
    faults::PageLines({"<HTML>"},
                      {faults::CountLine("A:", 2, "files"), faults::CountLine("Gone:", 0, "files"),
                       faults::CountLine("Total:", 2, "files")},
                      {"</HTML>"}));
void MakeSite(const std::string& dir, uid_t owner, gid_t group) {
  test_tools::Fill(dir + "/A", 2);
  WriteFile(
      dir + "/INDEX.DAT",
      faults::ListFile("Total:", "files", {{"A:", "A", "files"}, {"Gone:", "GONE", "files"}}));
  WriteFile(dir + "/INDEX.HTM", kOldPage);
  for (const char* name : {"", "/A", "/A/f1", "/A/f2", "/INDEX.DAT", "/INDEX.HTM"}) {
    chown((dir + name).c_str(), owner, group);
  }
}

// A directory anyone may look into, with the probe interpreter linked as
// "probe" and held at its start (tests/tools/interpreter_probe.cpp) until
// Release().
struct Probe {
  TempDir dir;
  std::string program = dir / "probe";
  std::string hold = dir / "hold";
  Probe() {
    chmod(dir.path().c_str(), 0755);
    symlink(test_tools::InterpreterProbe().c_str(), program.c_str());
    WriteFile(hold, "");
  }
  void Release() { unlink(hold.c_str()); }
};

// One start of the probe, as its report in probe.txt tells it.
struct ProbeReport {
  std::map<std::string, std::string> fields;
  std::map<int, std::string> handles;
  std::set<std::string> environment;
};
std::vector<ProbeReport> ReadReports(const std::string& path) {
  std::vector<ProbeReport> reports(1);
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      reports.emplace_back();
      continue;
    }
    const auto blank = line.find(' ');
    const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
    if (key == "fd") {
      const auto second = value.find(' ');
      reports.back().handles[std::stoi(value.substr(0, second))] = value.substr(second + 1);
    } else if (key == "env") {
      reports.back().environment.insert(value);
    } else {
      reports.back().fields[key] = value;
    }
  }
  reports.pop_back();
  return reports;
}

std::string LinkTarget(const std::string& link) {
  std::error_code ignored;
  return std::filesystem::read_symlink(link, ignored).string();
}

// The processes whose program is `exe` and whose working directory is
// `cwd`: the interpreters of one site, whatever other tests run.
std::vector<pid_t> ProcessesIn(const std::string& exe, const std::string& cwd) {
  std::vector<pid_t> found;
  const std::string realCwd = std::filesystem::canonical(cwd);
  DIR* proc = opendir("/proc");
  while (const dirent* entry = proc ? readdir(proc) : nullptr) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string at = "/proc/" + name;
    if (LinkTarget(at + "/exe") == exe && LinkTarget(at + "/cwd") == realCwd) {
      found.push_back(std::stoi(name));
    }
  }
  if (proc) closedir(proc);
  return found;
}

// Waits until `condition` holds, at most `limit`.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

pid_t ParentOf(pid_t pid) {
  std::istringstream stat(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  std::getline(stat, field, ')');
  char state = 0;
  pid_t parent = 0;
  stat >> state >> parent;
  return parent;
}

bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  // A zombie is gone as far as its work goes.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.find(") Z ") != std::string::npos;
}

// The program in `dir`, started in the background through `/bin/sh` with
// `shellPrefix` (an open descriptor of root's, say) before it, its output
// kept in files.
struct StartedRun {
  TempDir outputs;
  pid_t pid = -1;
  StartedRun(const std::string& dir, const std::string& shellPrefix,
             const std::vector<std::string>& env) {
    chmod(outputs.path().c_str(), 0700);
    test_tools::RunOptions options;
    options.cwd = dir;
    options.env = env;
    options.env.push_back("FAST_CLOCK_SPEED=1000");
    options.fastClock = true;
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open((outputs / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int err = open((outputs / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    pid = test_tools::StartChild(
        {"/bin/sh", "-c", shellPrefix + "exec " + test_tools::TallyupExe() + " index"}, options,
        {in, out, err}, true);
    close(in);
    close(out);
    close(err);
  }
  ~StartedRun() {
    if (pid > 0) {
      kill(-pid, SIGKILL);
      Wait();
    }
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  std::string Out() { return ReadFile(outputs / "out"); }
  std::string Err() { return ReadFile(outputs / "err"); }
};

class FaultInterpreterSession : public ::testing::Test {
 protected:
  static bool AsRoot() { return geteuid() == 0; }
};

// Root runs the program with a descriptor of a root-only file left open
// (as a shell's `exec 9<` leaves it) and root's secrets in its environment,
// in a directory of a user the host knows and of one it does not. The
// interpreter is that user's process in a session of its own, with no
// terminal, its input on /dev/null, its output and errors on a pipe of the
// program's, and the user's login environment; the program itself keeps no
// descriptor of the caller's.
TEST_F(FaultInterpreterSession, AsAnotherUserTheInterpreterHoldsNothingOfRoots) {
  if (!AsRoot()) GTEST_SKIP() << "needs root, and another user to become";
  std::vector<User> users = {
      {.uid = kUserWithoutEntry, .gid = 4321, .name = "", .home = "", .shell = ""}};
  if (const auto known = HostUser()) {
    users.push_back(*known);
  } else {
    std::cout << "no user with a home and a shell here\n";
  }
  TempDir secrets;
  const std::string rootOnly = secrets / "token";
  WriteFile(rootOnly, kRootsWord + " token\n");
  chmod(rootOnly.c_str(), 0600);
  const std::string probeExe = std::filesystem::canonical(test_tools::InterpreterProbe());

  for (const User& user : users) {
    SCOPED_TRACE("uid " + std::to_string(user.uid));
    TempDir base;
    chmod(base.path().c_str(), 0755);
    const std::string site = base / "SITE";
    MakeSite(site, user.uid, user.gid);
    Probe probe;
    const std::vector<std::string> env = {"COMSPEC=" + probe.program,
                                          "TERM=vt100",
                                          "LANG=C.UTF-8",
                                          "LC_TIME=C",
                                          "AWS_SECRET_ACCESS_KEY=" + kRootsWord,
                                          "SSH_AUTH_SOCK=/tmp/" + kRootsWord + "-agent",
                                          "HOME=/root/" + kRootsWord,
                                          "PATH=/root/" + kRootsWord + ":/usr/bin:/bin",
                                          "LD_LIBRARY_PATH=/root/" + kRootsWord};
    StartedRun run(site, "exec 9<" + test_tools::ShellQuote(rootOnly) + "; ", env);
    std::vector<pid_t> probes;
    ASSERT_TRUE(WaitUntil([&] { return !(probes = ProcessesIn(probeExe, site)).empty(); }));
    const pid_t interpreter = probes.front();
    const pid_t program = ParentOf(interpreter);
    // The program, now that user's, holds nothing its caller left open.
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd")) {
      EXPECT_NE(LinkTarget(entry.path()), rootOnly) << "the program kept " << entry.path();
    }
    probe.Release();
    const int status = run.Wait();
    // The probe writes no listing: 53 at 59.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 53) << status << run.Err();

    const auto reports = ReadReports(site + "/probe.txt");
    ASSERT_EQ(reports.size(), 3u) << "delete, listing and separator";
    for (const ProbeReport& report : reports) {
      EXPECT_EQ(report.fields.at("uid"), std::to_string(user.uid));
      EXPECT_EQ(report.fields.at("sid"), report.fields.at("pid")) << "a session of its own";
      EXPECT_EQ(report.fields.at("pgid"), report.fields.at("pid"));
      EXPECT_EQ(report.fields.at("tty"), "0") << "no controlling terminal";
      EXPECT_NE(report.fields.at("dev-tty"), "opened");
      ASSERT_EQ(report.handles.size(), 3u) << "only the standard handles";
      EXPECT_EQ(report.handles.at(0), site + "/.tallyup.lock") << "the run's lock";
      EXPECT_EQ(report.handles.at(1).rfind("pipe:", 0), 0u) << report.handles.at(1);
      EXPECT_EQ(report.handles.at(2), report.handles.at(1));
      const std::string name = user.name.empty() ? std::to_string(user.uid) : user.name;
      // The last: the run's word that root started it, by which the
      // interpreter keeps to the run's ground.
      const std::set<std::string> expected = {
          "HOME=" + (user.home.empty() ? "/" : user.home),
          "USER=" + name,
          "LOGNAME=" + name,
          "SHELL=" + (user.shell.empty() ? "/bin/sh" : user.shell),
          "PATH=/usr/local/bin:/usr/bin:/bin",
          "COMSPEC=" + probe.program,
          "TERM=vt100",
          "LANG=C.UTF-8",
          "LC_TIME=C",
          "TALLYUP_STARTED_AS_ROOT=1",
      };
      EXPECT_EQ(report.environment, expected);
    }
  }
}

// In every run, root's or a user's, the interpreter gets its three standard
// handles and none of the descriptors the program holds or its caller left
// open; its input is the run's lock, never the program's. A run that stays
// its own user's keeps the interpreter in its session with its environment,
// as before.
TEST_F(FaultInterpreterSession, InEveryRunTheInterpreterHasItsStandardHandlesAlone) {
  TempDir site;
  MakeSite(site.path(), geteuid(), getegid());
  TempDir other;
  WriteFile(other / "left-open", "left open by the caller\n");
  Probe probe;
  probe.Release();
  StartedRun run(site.path(), "exec 9<" + test_tools::ShellQuote(other / "left-open") + " 7>&1; ",
                 {"COMSPEC=" + probe.program, "LEFT_BY_THE_CALLER=yes"});
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 53) << status << run.Err();
  const auto reports = ReadReports(site / "probe.txt");
  ASSERT_EQ(reports.size(), 3u);
  for (const ProbeReport& report : reports) {
    std::set<int> handles;
    for (const auto& [handle, target] : report.handles) handles.insert(handle);
    EXPECT_EQ(handles, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(report.handles.at(0), site / ".tallyup.lock") << "the run's lock";
    EXPECT_TRUE(report.environment.count("LEFT_BY_THE_CALLER=yes"));
    EXPECT_EQ(report.fields.at("sid"), std::to_string(getsid(0)));
  }
}

// What the interpreter shows is shown as it was when it shared root's
// terminal: redirected, its "File not found" reaches standard error byte for
// byte; on a terminal it stands among the progress dots. A run in another
// user's directory looks exactly like one in root's own.
TEST_F(FaultInterpreterSession, AsAnotherUserTheScreenIsAsItWas) {
  if (!AsRoot()) GTEST_SKIP() << "needs root, and another user to become";
  TempDir base;
  chmod(base.path().c_str(), 0755);
  MakeSite(base / "ROOTS", 0, 0);
  MakeSite(base / "USERS", kUserWithoutEntry, kUserWithoutEntry);

  const auto roots = faults::RunTallyup(base / "ROOTS", {"index"});
  const auto users = faults::RunTallyup(base / "USERS", {"index"});
  ASSERT_EQ(roots.exitCode, 0) << roots.err;
  EXPECT_EQ(users.exitCode, 0) << users.err;
  EXPECT_NE(roots.err.find("File not found"), std::string::npos) << roots.err;
  EXPECT_EQ(users.out, roots.out);
  EXPECT_EQ(users.err, roots.err);
  EXPECT_EQ(ReadFile(base / "USERS/INDEX.HTM"), kNewPage);

  std::map<std::string, std::vector<std::string>> screens;
  for (const char* site : {"ROOTS", "USERS"}) {
    MakeSite(base / site, site[0] == 'R' ? 0 : kUserWithoutEntry,
             site[0] == 'R' ? 0 : kUserWithoutEntry);
    test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index 2>/dev/null", base / site, 80,
                                 25);
    tmux.Go();
    ASSERT_TRUE(tmux.WaitForExit());
    EXPECT_EQ(tmux.ExitStatus(), "0");
    screens[site] = tmux.Rows();
  }
  bool shown = false;
  for (const auto& row : screens["ROOTS"]) {
    shown = shown || row.find("File not found") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(screens["USERS"], screens["ROOTS"]);
}

#if defined(__x86_64__)
// Stands for the address of the bytes handed to CallIn.
constexpr unsigned long kBytesAt = ~0UL;

// Whether the stopped process `pid`, at `rip`, has just run a system call
// instruction.
bool JustMadeASystemCall(pid_t pid, unsigned long rip) {
  return (ptrace(PTRACE_PEEKTEXT, pid, rip - 2, nullptr) & 0xffff) == 0x050f;
}

// Makes the stopped process `pid` run the system call `number` once with
// `arguments` (kBytesAt: where `bytes` were put, below its stack), through a
// system call instruction it has just run; gives the call's result (a
// negative errno for a failure) and leaves the process as it was.
long CallIn(pid_t pid, long number, std::array<unsigned long, 3> arguments,
            const std::string& bytes) {
  user_regs_struct saved{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &saved) != 0) return -errno;
  if (!JustMadeASystemCall(pid, saved.rip)) return -ENOEXEC;
  const unsigned long instruction = saved.rip - 2;
  const unsigned long bytesAt = (saved.rsp - 1024) & ~7UL;
  std::vector<long> savedWords;
  for (std::size_t at = 0; at < bytes.size(); at += sizeof(long)) {
    const unsigned long address = bytesAt + at;
    savedWords.push_back(ptrace(PTRACE_PEEKDATA, pid, address, nullptr));
    long word = savedWords.back();
    std::memcpy(&word, bytes.data() + at, std::min(sizeof word, bytes.size() - at));
    ptrace(PTRACE_POKEDATA, pid, address, word);
  }
  user_regs_struct call = saved;
  call.rip = instruction;
  call.rax = static_cast<unsigned long>(number);
  call.orig_rax = static_cast<unsigned long>(-1);
  decltype(call.rdi)* registers[] = {&call.rdi, &call.rsi, &call.rdx};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    *registers[i] = arguments[i] == kBytesAt ? bytesAt : arguments[i];
  }
  ptrace(PTRACE_SETREGS, pid, nullptr, &call);
  ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr);
  int status = 0;
  waitpid(pid, &status, __WALL);
  ptrace(PTRACE_GETREGS, pid, nullptr, &call);
  for (std::size_t i = 0; i < savedWords.size(); ++i) {
    ptrace(PTRACE_POKEDATA, pid, bytesAt + i * sizeof(long), savedWords[i]);
  }
  ptrace(PTRACE_SETREGS, pid, nullptr, &saved);
  return static_cast<long>(call.rax);
}

// Makes the stopped process `pid` call ioctl(handle, TIOCSTI, &byte) for
// each byte of `text`; gives the first failure, or 0.
long PushIntoTerminal(pid_t pid, int handle, const std::string& text) {
  for (const char c : text) {
    const long result =
        CallIn(pid, SYS_ioctl, {static_cast<unsigned long>(handle), TIOCSTI, kBytesAt}, {c});
    if (result != 0) return result;
  }
  return 0;
}

// Whether the host lets a co-tenant trace a process of its own that it did
// not start; the reason to skip where not.
std::optional<std::string> NoTracingHere() {
  if (Exists("/proc/sys/kernel/yama/ptrace_scope") &&
      ReadFile("/proc/sys/kernel/yama/ptrace_scope").rfind("0", 0) != 0) {
    return "Yama lets no user trace a process it did not start (ptrace_scope is not 0)";
  }
  return std::nullopt;
}

// Stops the traced process `pid` where it has just made a system call, the
// instruction CallIn runs its calls through. A stop anywhere else (while it
// still starts, between two calls of its wait) lets it go on and stops it
// again, for at most ten seconds.
bool StopAfterSystemCall(pid_t pid) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
    int status = 0;
    if (waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) return false;
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) == 0 &&
        JustMadeASystemCall(pid, registers.rip)) {
      return true;
    }
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < giveUp);
  return false;
}

// The co-tenant `tenant`, as itself, stops its process `pid` and has it do
// `attack`, in a child of the test: 0 when it did, 1 when the host refused
// every try, 2 when it could not trace the process at all, 3 when it never
// caught it at a system call.
int AsTracer(const User& tenant, pid_t pid, const std::function<bool()>& attack) {
  const pid_t attacker = fork();
  if (attacker == 0) {
    Become(tenant);
    if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) _exit(2);
    if (!StopAfterSystemCall(pid)) _exit(3);
    const bool done = attack();
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    _exit(done ? 0 : 1);
  }
  int status = 0;
  waitpid(attacker, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
#endif

// Root runs the program on its terminal in a co-tenant's directory. The
// co-tenant traces the interpreter, its own process, and makes it push a
// command into the terminal's input through each of its standard handles:
// nothing reaches root's shell, since no handle of the interpreter's is on
// that terminal and the terminal is not the interpreter's.
TEST_F(FaultInterpreterSession, ACoTenantWhoTracesTheInterpreterCannotTypeIntoRootsTerminal) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the trace's system call is written for x86-64";
#else
  if (!AsRoot()) GTEST_SKIP() << "needs root, and another user to become";
  if (Exists("/proc/sys/dev/tty/legacy_tiocsti") &&
      ReadFile("/proc/sys/dev/tty/legacy_tiocsti").rfind("0", 0) == 0) {
    GTEST_SKIP() << "this kernel lets no process push into a terminal (legacy_tiocsti is 0)";
  }
  if (const auto why = NoTracingHere()) GTEST_SKIP() << *why;
  const User tenant{kUserWithoutEntry, 4321, "", "", ""};
  TempDir base;
  chmod(base.path().c_str(), 0755);
  const std::string site = base / "SITE";
  MakeSite(site, tenant.uid, tenant.gid);
  TempDir roots;
  const std::string proof = roots / "proof";
  const std::string done = roots / "done";
  Probe probe;
  const std::string probeExe = std::filesystem::canonical(test_tools::InterpreterProbe());

  // Root's shell: the run, then whatever the terminal's input holds.
  std::vector<std::string> env = test_tools::FastClockEnvironment();
  env.push_back("COMSPEC=" + probe.program);
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index; echo RUN ENDED; exec sh", site,
                               80, 25, env);
  tmux.Go();
  std::vector<pid_t> probes;
  ASSERT_TRUE(WaitUntil([&] { return !(probes = ProcessesIn(probeExe, site)).empty(); }));
  const pid_t interpreter = probes.front();
  // The program, now the co-tenant's process too, holds root's terminal:
  // the co-tenant may not trace it, whatever the host lets it do to
  // processes that changed their user (fs.suid_dumpable).
  EXPECT_EQ(AsTracer(tenant, ParentOf(interpreter), [] { return true; }), 2)
      << "the co-tenant traced the program";

  const int traced = AsTracer(tenant, interpreter, [&] {
    for (int handle = 0; handle <= 2; ++handle) {
      if (PushIntoTerminal(interpreter, handle, "id > " + proof + "\n") == 0) return true;
    }
    return false;
  });
  probe.Release();
  if (traced == 2) GTEST_SKIP() << "the host lets no user trace its own processes here";
  ASSERT_NE(traced, 3) << "the interpreter was never stopped at a system call";
  EXPECT_EQ(traced, 1) << "a push into the terminal went through";
  // Whatever the terminal's input held comes before this line.
  ASSERT_TRUE(tmux.WaitFor("RUN ENDED"));
  tmux.TypeLine("touch " + done);
  ASSERT_TRUE(WaitUntil([&] { return Exists(done); }));
  EXPECT_FALSE(Exists(proof)) << "root's shell ran the co-tenant's command: " << ReadFile(proof);
  tmux.TypeLine("exit");
#endif
}

// Root runs the program on its terminal in a co-tenant's directory, with
// the screen and with its standard output sent elsewhere. The co-tenant
// traces the interpreter and has it write control sequences (a window title,
// a cleared screen) on the output the program shows: none reaches root's
// terminal, neither among the dots on the screen nor on standard error.
TEST_F(FaultInterpreterSession, ACoTenantWhoTracesTheInterpreterSendsNoControlBytesToRoot) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the trace's system call is written for x86-64";
#else
  if (!AsRoot()) GTEST_SKIP() << "needs root, and another user to become";
  if (const auto why = NoTracingHere()) GTEST_SKIP() << *why;
  const User tenant{kUserWithoutEntry, 4321, "", "", ""};
  const std::string sequences = "\x1b]2;OWNED\a\x1b[2J\x1b[?25l\r\n";
  const std::string probeExe = std::filesystem::canonical(test_tools::InterpreterProbe());
  for (const char* redirection : {"", " >/dev/null", " -q"}) {
    SCOPED_TRACE(std::string("tallyup index") + redirection);
    TempDir base;
    chmod(base.path().c_str(), 0755);
    const std::string site = base / "SITE";
    MakeSite(site, tenant.uid, tenant.gid);
    Probe probe;
    std::vector<std::string> env = test_tools::FastClockEnvironment();
    env.push_back("COMSPEC=" + probe.program);
    const std::string run = std::string(redirection) == " -q"
                                ? test_tools::TallyupExe() + " -q index"
                                : test_tools::TallyupExe() + " index" + redirection;
    test_tools::TmuxSession tmux(run + "; echo RUN ENDED", site, 80, 25, env);
    tmux.Go();
    std::vector<pid_t> probes;
    ASSERT_TRUE(WaitUntil([&] { return !(probes = ProcessesIn(probeExe, site)).empty(); }));
    const pid_t interpreter = probes.front();
    const int traced = AsTracer(tenant, interpreter, [&] {
      return CallIn(interpreter, SYS_write, {1, kBytesAt, sequences.size()}, sequences) ==
             static_cast<long>(sequences.size());
    });
    probe.Release();
    if (traced == 2) GTEST_SKIP() << "the host lets no user trace its own processes here";
    ASSERT_NE(traced, 3) << "the interpreter was never stopped at a system call";
    ASSERT_EQ(traced, 0) << "the traced interpreter could not write";
    ASSERT_TRUE(tmux.WaitFor("RUN ENDED"));
    const std::string raw = tmux.RawOutput();
    EXPECT_EQ(raw.find("\x1b]2;OWNED"), std::string::npos) << "the title sequence reached root";
    EXPECT_EQ(raw.find("OWNED\a"), std::string::npos);
    EXPECT_EQ(tmux.Display("#{pane_title}").find("OWNED"), std::string::npos);
    EXPECT_NE(raw.find("OWNED"), std::string::npos) << "what the interpreter said is shown";
  }
#endif
}

// A copy of the companion interpreter of the test's own, so that its
// processes are told from any other test's.
struct OwnInterpreter {
  TempDir dir;
  std::string program = dir / "tallycmd";
  OwnInterpreter() {
    chmod(dir.path().c_str(), 0755);
    std::filesystem::copy_file(test_tools::TallycmdExe(), program);
    chmod(program.c_str(), 0755);
  }
};

// The program is killed (SIGKILL, nothing to catch) while its interpreter
// works, or while the interpreter is stopped by whoever owns it: the
// interpreter dies with it, never writes after it, and the next run, during
// which whatever was held is let go, counts exactly.
TEST_F(FaultInterpreterSession, AnInterpreterEndsWithItsRunWhateverKillsTheProgram) {
  const std::string probeExe = std::filesystem::canonical(test_tools::InterpreterProbe());
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "the interpreter stopped" : "the interpreter at work");
    TempDir site;
    MakeSite(site.path(), geteuid(), getegid());
    Probe probe;
    std::optional<StartedRun> killed;
    killed.emplace(site.path(), "", std::vector<std::string>{"COMSPEC=" + probe.program});
    std::vector<pid_t> probes;
    ASSERT_TRUE(WaitUntil([&] { return !(probes = ProcessesIn(probeExe, site.path())).empty(); }));
    const pid_t orphan = probes.front();
    if (stopped) kill(orphan, SIGSTOP);
    kill(killed->pid, SIGKILL);
    killed->Wait();

    StartedRun next(site.path(), "", {});
    probe.Release();
    if (stopped) kill(orphan, SIGCONT);
    const int status = next.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << next.Err();
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kNewPage);
    EXPECT_TRUE(WaitUntil([&] { return Gone(orphan); })) << "the interpreter outlived its run";
    EXPECT_FALSE(Exists(site / "probe.txt")) << "the interpreter worked on after its run";
  }
}

// Whatever the interpreter leaves running holds the directory as the run
// did: a later run waits until it has ended, and then counts exactly.
TEST_F(FaultInterpreterSession, NoLaterRunStartsWhileWhatTheInterpreterStartedLives) {
  TempDir site;
  MakeSite(site.path(), geteuid(), getegid());
  TempDir tools;
  const std::string hold = tools / "hold", left = tools / "left", ended = tools / "ended";
  WriteFile(hold, "");
  // The first command leaves a process behind that keeps the input it was
  // given until the hold is removed.
  std::string script = "#!/bin/sh\n";
  script += "if [ ! -e " + left + " ]; then\n";
  script += "  touch " + left + "\n";
  script += "  exec 3<&0\n";
  script += "  (while [ -e " + hold + " ]; do sleep 0.01; done; touch " + ended + ")";
  script += " <&3 >/dev/null 2>&1 &\n";
  script += "  exec 3<&-\n";
  script += "fi\n";
  script += "exec " + test_tools::TallycmdExe() + " \"$@\"\n";
  WriteFile(tools / "interpreter", script);
  chmod((tools / "interpreter").c_str(), 0755);
  const std::vector<std::string> env = {"COMSPEC=" + (tools / "interpreter")};
  const auto first = faults::RunTallyup(site.path(), {"index"}, {.env = env});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(Exists(left));
  ASSERT_FALSE(Exists(ended));

  WriteFile(site / "INDEX.HTM", kOldPage);
  StartedRun next(site.path(), "", env);
  EXPECT_TRUE(WaitUntil([&] {
    return next.Out().find("Waiting for another run") != std::string::npos;
  })) << next.Out();
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kOldPage) << "the later run went on";
  unlink(hold.c_str());
  const int status = next.Wait();
  EXPECT_TRUE(Exists(ended));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << next.Err();
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kNewPage);
}

// Killed at random moments around the interpreter's start, the program
// never leaves an interpreter behind: also one that it started but that had
// not yet been told to end with it.
TEST_F(FaultInterpreterSession, KilledAtRandomMomentsTheProgramLeavesNoInterpreterBehind) {
  const std::string probeExe = std::filesystem::canonical(test_tools::InterpreterProbe());
  TempDir site;
  MakeSite(site.path(), geteuid(), getegid());
  Probe probe;
  // How long the program takes to reach its first command.
  const auto begun = std::chrono::steady_clock::now();
  {
    StartedRun run(site.path(), "", {"COMSPEC=" + probe.program});
    ASSERT_TRUE(WaitUntil([&] { return !ProcessesIn(probeExe, site.path()).empty(); }));
  }
  const auto untilCommand = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begun);
  ASSERT_TRUE(WaitUntil([&] { return ProcessesIn(probeExe, site.path()).empty(); }));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, untilCommand.count() * 3 / 2);
  int started = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int round = 0; round < 10 || std::chrono::steady_clock::now() < deadline; ++round) {
    const long delay = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
    StartedRun run(site.path(), "", {"COMSPEC=" + probe.program});
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(run.pid, SIGKILL);
    run.Wait();
    if (!ProcessesIn(probeExe, site.path()).empty()) ++started;
    ASSERT_TRUE(WaitUntil([&] { return ProcessesIn(probeExe, site.path()).empty(); },
                          std::chrono::seconds(2)))
        << "an interpreter outlived its run";
  }
  RecordProperty("interpreters_started", started);
  probe.Release();
  EXPECT_FALSE(Exists(site / "probe.txt")) << "an interpreter worked on after its run";
}

// The interpreter is killed while it lists a large directory, at random
// moments of the run: a listing cut short is never counted. Every run either
// publishes the exact count or stops with error 25 at the command's step,
// the page as it was, and says which signal killed the interpreter.
TEST_F(FaultInterpreterSession, AListingKilledAtRandomMomentsIsNeverPublished) {
  OwnInterpreter own;
  TempDir site;
  test_tools::Fill(site / "BIG", 20000);
  WriteFile(
      site / "INDEX.DAT",
      faults::ListFile("Total:", "files", {{"Big:", "BIG", "files"}, {"Big:", "BIG", "files"}}));
  const std::string newPage = CrLf(faults::PageLines(
      {"<HTML>"},
      {faults::CountLine("Big:", 20000, "files"), faults::CountLine("Big:", 20000, "files"),
       faults::CountLine("Total:", 40000, "files")},
      {"</HTML>"}));
  const std::vector<std::string> env = {"COMSPEC=" + own.program};
  // How long an undisturbed run lasts.
  WriteFile(site / "INDEX.HTM", kOldPage);
  const auto begun = std::chrono::steady_clock::now();
  const auto whole = faults::RunTallyup(site.path(), {"index"}, {.env = env});
  const auto lasts = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begun);
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  ASSERT_EQ(ReadFile(site / "INDEX.HTM"), newPage);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, lasts.count());
  int killedRuns = 0, published = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  for (int round = 0; round < 10 || std::chrono::steady_clock::now() < deadline; ++round) {
    const long delay = moment(random);
    const int signalNumber = round % 3 == 2 ? SIGTERM : SIGKILL;
    SCOPED_TRACE("signal " + std::to_string(signalNumber) + " after " + std::to_string(delay) +
                 " us");
    WriteFile(site / "INDEX.HTM", kOldPage);
    StartedRun run(site.path(), "", env);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    bool signalled = false;
    for (const pid_t interpreter : ProcessesIn(own.program, site.path())) {
      signalled = kill(interpreter, signalNumber) == 0 || signalled;
    }
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string err = run.Err();
    if (WEXITSTATUS(status) == 0) {
      ++published;
      EXPECT_EQ(ReadFile(site / "INDEX.HTM"), newPage) << "a wrong count was published";
      continue;
    }
    EXPECT_TRUE(signalled) << "a run failed unkilled: " << err;
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kOldPage);
    EXPECT_EQ(WEXITSTATUS(status), 25) << err;
    const auto shown = faults::ErrorShown(run.Out());
    ASSERT_TRUE(shown) << run.Out();
    EXPECT_EQ(shown->first, 25);
    EXPECT_TRUE(shown->second == 54 || shown->second == 56 || shown->second == 57) << shown->second;
    const std::string line =
        "tallyup: error 25 at step " + std::to_string(shown->second) + ": " + own.program + " (" +
        own.program + "): the interpreter was killed by signal " + std::to_string(signalNumber) +
        (signalNumber == SIGKILL ? " (SIGKILL)\n" : " (SIGTERM)\n");
    EXPECT_NE(err.find(line), std::string::npos) << err;
    ++killedRuns;
  }
  RecordProperty("killed", killedRuns);
  RecordProperty("published", published);
  EXPECT_GT(killedRuns, 0) << "no interpreter was killed at work";
}

}  // namespace
