// The Windows program under wine in the ways of its host that the Linux
// program has no part in: how it starts cmd.exe, that its interpreter ends
// with it, paths longer than MAX_PATH, and the console's code page.

#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "tests/tools/site_tools.h"
#include "tests/tools/tmux_session.h"
#include "tests/wine/windows_programs.h"

namespace {

using test_tools::ErrorShown;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;
using wine::Interpreter;

void MakeExample(const std::string& dir) {
  std::filesystem::copy(
      test_tools::SourceDir() + "/examples/site", dir,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The example site's page as the Linux program makes it.
std::string ExamplePage() {
  TempDir dir;
  MakeExample(dir.path());
  const auto result = test_tools::RunTallyup(dir.path(), {"index"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  return ReadFile(dir / "index.htm");
}

// An entry of the wine prefix's registry, there while the object lives.
class RegistryValue {
 public:
  RegistryValue(std::string key, std::string name, const std::string& data)
      : key_(std::move(key)), name_(std::move(name)) {
    TempDir dir;
    const auto added =
        wine::RunWineProgram(dir.path(), {"reg", "add", key_, "/v", name_, "/d", data, "/f"});
    EXPECT_EQ(added.exitCode, 0) << added.out << added.err;
  }
  ~RegistryValue() {
    TempDir dir;
    wine::RunWineProgram(dir.path(), {"reg", "delete", key_, "/v", name_, "/f"});
  }
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

 private:
  std::string key_;
  std::string name_;
};

// cmd.exe as COMSPEC is started with /D before /C, so that no AutoRun entry
// of the registry runs before a command; any other interpreter gets /C and
// the command alone. A probe under each name writes down what it is handed
// (and makes no listing: 53 at 59).
TEST(WineHost, CmdIsToldToRunNoAutoRunEntryAndOtherInterpretersAreNot) {
  const struct {
    const char* name;
    const char* lead;
  } cases[] = {{.name = "cmd.exe", .lead = "/D /C "},
               {.name = "CMD.EXE", .lead = "/D /C "},
               {.name = "tallycmd.exe", .lead = "/C "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir site, bin;
    MakeExample(site.path());
    std::filesystem::copy_file(wine::WindowsProgram("print_command_tail.exe"), bin / c.name);
    const auto result = wine::RunOnceMoreWhereWineFailed([&] {
      return test_tools::Run(wine::TallyupWordsWithComspec(bin / c.name, {"index"}),
                             {.cwd = site.path(), .env = wine::WineEnvironment()});
    });
    EXPECT_EQ(ErrorShown(result.out), (std::pair{53, 59})) << result.out << result.err;
    const std::string lead = c.lead;
    EXPECT_TRUE(result.err.starts_with(lead + "if exist spit.dog del spit.dog" + lead +
                                       "dir/b files\\util >>spit.dog" + lead +
                                       "echo --- >>spit.dog"))
        << result.err;
  }
}

// An AutoRun entry that moves the scratch listing away whenever cmd.exe runs
// it in a site marked for it would leave every count 0; with /D the page is
// the Linux program's. Wine's cmd.exe runs AutoRun entries only in later
// versions than 8: where it runs none, there is nothing to see here, and
// the probe above shows the /D.
TEST(WineHost, AnAutoRunEntryOfCmdChangesNoCount) {
  const RegistryValue autorun("HKCU\\Software\\Microsoft\\Command Processor", "AutoRun",
                              "if exist autorun.on move spit.dog moved.dog >nul");
  {
    TempDir probe;
    WriteFile(probe / "autorun.on", "");
    WriteFile(probe / "spit.dog", "");
    wine::RunWineProgram(probe.path(), {"cmd", "/c", "rem"});
    if (test_tools::Exists(probe / "spit.dog")) {
      GTEST_SKIP() << "this wine's cmd.exe runs no AutoRun entry";
    }
  }
  TempDir site;
  MakeExample(site.path());
  WriteFile(site / "autorun.on", "");
  const auto result = wine::RunOnceMoreWhereWineFailed(
      [&] { return wine::RunWindowsTallyup(site.path(), {"index"}, Interpreter::kCmd); });
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(ReadFile(site / "index.htm"), ExamplePage());
  EXPECT_FALSE(test_tools::Exists(site / "moved.dog"));
}

// The Linux process of a wine program `start` names, as its command line
// begins; 0 when there is none. Wine shows a program's command line as the
// process's own.
pid_t WineProcessStartedAs(const std::string& start) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.starts_with(start) &&
        (line.size() == start.size() || line[start.size()] == ' ' || line[start.size()] == '\0')) {
      return std::stoi(name);
    }
  }
  return 0;
}

// Whether the process has not yet ended (a zombie has).
bool Alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, command, state;
  if (!(in >> pidField >> command >> state)) return false;
  return state != "Z" && state != "X";
}

// A tallyup.exe killed while its interpreter runs a command (TerminateProcess,
// as Task Manager's End task and taskkill /F end a program) takes the
// interpreter with it: no command of the killed run goes on into the next
// run's scratch listing. The interpreter here is one whose command never
// ends, and says who started it.
TEST(WineHost, AKilledRunTakesItsInterpreterWithIt) {
  TempDir site, bin;
  MakeExample(site.path());
  const std::string stuck = bin / "stuck.exe";
  std::filesystem::copy_file(wine::WindowsProgram("stuck_interpreter.exe"), stuck);
  auto run = std::async(std::launch::async, [&] {
    return test_tools::Run(
        wine::TallyupWordsWithComspec(stuck, {"index"}),
        {.cwd = site.path(), .env = wine::WineEnvironment(), .timeoutSeconds = 30});
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!test_tools::Exists(site / "stuck.txt") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Killed even when the interpreter cannot be found, so that nothing of
  // the test goes on.
  const std::string said =
      test_tools::Exists(site / "stuck.txt") ? ReadFile(site / "stuck.txt") : std::string();
  const std::string program = said.substr(0, said.find(' '));
  const pid_t interpreter = WineProcessStartedAs(wine::WindowsPath(stuck));
  if (!program.empty()) {
    const auto killed = wine::RunWineProgram(site.path(), {"taskkill", "/F", "/PID", program});
    EXPECT_EQ(killed.exitCode, 0) << killed.out << killed.err;
  }
  run.get();
  ASSERT_FALSE(program.empty()) << "the interpreter never started";
  ASSERT_GT(interpreter, 0);
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Alive(interpreter) && std::chrono::steady_clock::now() < gone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(Alive(interpreter)) << "the interpreter outlived the killed run";
  if (Alive(interpreter)) kill(interpreter, SIGKILL);
}

// In a log, the interpreter's messages end with LF, as the program's own
// lines do: the program carries them from the interpreter to its standard
// error itself (cmd.exe's end with CR LF). The page is updated all the same.
TEST(WineHost, TheInterpretersMessagesInALogEndAsTheProgramsLinesDo) {
  for (const Interpreter interpreter : {Interpreter::kTallycmd, Interpreter::kCmd}) {
    SCOPED_TRACE(wine::NameOf(interpreter));
    TempDir site;
    MakeExample(site.path());
    WriteFile(site / "index.dat",
              test_tools::ListFile("Total:", "files", {{"Gone:", "nosuch", "files"}}));
    const auto result = wine::RunOnceMoreWhereWineFailed(
        [&] { return wine::RunWindowsTallyup(site.path(), {"index"}, interpreter); });
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // "File not found", or cmd.exe's "File not found.", from the listing.
    std::string said = result.err;
    for (char& c : said) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(said.find("file not found"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << result.out;
  }
}

// A site 400 characters from the root, with a tree below it deeper still,
// and its list file with a record that walks that tree (/S).
std::string MakeDeepSite(const std::string& root) {
  std::string site = root;
  for (char letter = 'a'; site.size() < 400; ++letter) site += "/" + std::string(60, letter);
  test_tools::MakeDirectory(site);
  MakeExample(site);
  std::string tree = site + "/files/deep";
  for (char letter = 'p'; letter < 's'; ++letter) {
    tree += "/" + std::string(70, letter);
    test_tools::Fill(tree, 2);
  }
  WriteFile(site + "/index.dat", test_tools::ListFile("All:", "entries",
                                                      {{"Utilities:", "files\\util", "files"},
                                                       {"Deep:", "files\\deep /s", "entries"}}));
  return site;
}

// A site deeper than MAX_PATH, started as a shell starts a program there (by
// the directory's short name: Windows starts no process in a longer one),
// and entered by the program itself (-C), which then starts its
// interpreter there by the short name. The run reaches the site's files by
// paths past MAX_PATH, makes (and at its end removes) spit.dog and
// tallyup.aaa there, replaces the page, and the interpreter's DIR /S walks
// the tree below it; the page is the Linux program's.
TEST(WineHost, ASiteDeeperThanMaxPathIsUpdatedAsOnLinux) {
  TempDir linuxRoot;
  const std::string linuxSite = MakeDeepSite(linuxRoot.path());
  const auto expected = test_tools::RunTallyup(linuxSite, {"index"});
  ASSERT_EQ(expected.exitCode, 0) << expected.out << expected.err;
  // The walk counts its 3 directories and 6 files.
  ASSERT_NE(ReadFile(linuxSite + "/index.htm").find("Deep: 9 entries"), std::string::npos);
  const std::string tallyup = wine::WindowsPath(wine::WindowsProgram("tallyup.exe"));
  for (const Interpreter interpreter : {Interpreter::kTallycmd, Interpreter::kCmd}) {
    for (const bool entered : {false, true}) {
      SCOPED_TRACE(wine::NameOf(interpreter) + (entered ? ", entered with -C" : ", started there"));
      TempDir root;
      const std::string site = MakeDeepSite(root.path());
      const std::string start = entered
                                    ? tallyup + " -C " + wine::WindowsPath(site) + " index"
                                    : wine::WindowsPath(wine::WindowsProgram("run_in.exe")) + " " +
                                          wine::WindowsPath(site) + " " + tallyup + " index";
      const std::string line =
          interpreter == Interpreter::kCmd
              ? start
              : "set COMSPEC=" + wine::WindowsPath(wine::WindowsProgram("tallycmd.exe")) + "&& " +
                    start;
      const auto result = wine::RunOnceMoreWhereWineFailed([&] {
        return test_tools::Run({TALLYUP_WINE, "cmd", "/c", line},
                               {.cwd = root.path(), .env = wine::WineEnvironment()});
      });
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_EQ(ReadFile(site + "/index.htm"), ReadFile(linuxSite + "/index.htm"));
      EXPECT_FALSE(test_tools::Exists(site + "/spit.dog"));
      EXPECT_FALSE(test_tools::Exists(site + "/tallyup.aaa"));
    }
  }
}

// The rows of `rows` that hold `text`.
std::vector<std::string> RowsWith(const std::vector<std::string>& rows, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& row : rows) {
    if (row.find(text) != std::string::npos) found.push_back(row);
  }
  return found;
}

std::string Cmd() { return test_tools::ShellQuote(TALLYUP_WINE) + " cmd /c "; }

// A console of wine's (code page 437 here) shows the program's UTF-8 as
// UTF-8: the name on standard error reads "CAFé", not "CAF├⌐". The console
// has its code page back once the program has ended: cmd.exe's chcp says
// the same before and after.
TEST(WineHost, TheConsoleShowsNamesAsUtf8AndGetsItsCodePageBack) {
  TempDir dir;
  const std::string line = "chcp & " + wine::WindowsPath(wine::WindowsProgram("tallyup.exe")) +
                           " caf\xc3\xa9 >out.txt & chcp";
  // Wide enough for the line with the directory's whole path, which for
  // root's tests stands in the build tree.
  test_tools::TmuxSession tmux(Cmd() + test_tools::ShellQuote(line), dir.path(), 250, 10,
                               wine::WineEnvironment());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitForExit());
  const auto rows = tmux.Rows();
  EXPECT_EQ(RowsWith(rows, "CAF\xc3\xa9.DAT").size(), 1u) << testing::PrintToString(rows);
  const auto pages = RowsWith(rows, "Active code page: ");
  ASSERT_EQ(pages.size(), 2u) << testing::PrintToString(rows);
  EXPECT_EQ(pages[0], pages[1]);
}

// Ctrl+C in the error screen's pause ends the program; the console gets
// its code page back all the same. A launcher that outlives the Ctrl+C, as
// a shell does, says the code page before and after.
TEST(WineHost, TheConsoleGetsItsCodePageBackOnCtrlC) {
  TempDir dir;
  // The shell lets wine's programs take the Ctrl+C.
  test_tools::TmuxSession tmux(
      "trap '' INT; " + test_tools::ShellQuote(TALLYUP_WINE) + " " +
          test_tools::ShellQuote(wine::WindowsProgram("run_in.exe")) + " " +
          test_tools::ShellQuote(wine::WindowsPath(dir.path())) + " " +
          test_tools::ShellQuote(wine::WindowsPath(wine::WindowsProgram("tallyup.exe"))) +
          " nosuch",
      dir.path(), 80, 25, wine::WineEnvironment());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("Pausing for", std::chrono::seconds(60)));
  tmux.SendKeys("C-c");
  ASSERT_TRUE(tmux.WaitForExit());
  const auto rows = tmux.Rows();
  const auto before = RowsWith(rows, "code page before: ");
  const auto after = RowsWith(rows, "code page after: ");
  ASSERT_EQ(before.size(), 1u) << testing::PrintToString(rows);
  ASSERT_EQ(after.size(), 1u) << testing::PrintToString(rows);
  EXPECT_EQ(before[0].substr(before[0].find(": ")), after[0].substr(after[0].find(": ")));
}

}  // namespace
