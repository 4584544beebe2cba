// The Windows program under wine in the ways of its host that the Linux
// program has no part in: how it starts cmd.exe, and the console's code
// page.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  } cases[] = {{"cmd.exe", "/D /C "}, {"CMD.EXE", "/D /C "}, {"tallycmd.exe", "/C "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir site, bin;
    MakeExample(site.path());
    std::filesystem::copy_file(wine::WindowsProgram("print_command_tail.exe"), bin / c.name);
    const auto result = test_tools::Run(wine::TallyupWordsWithComspec(bin / c.name, {"index"}),
                                        {.cwd = site.path(), .env = wine::WineEnvironment()});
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
  const auto result = wine::RunWindowsTallyup(site.path(), {"index"}, Interpreter::kCmd);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(ReadFile(site / "index.htm"), ExamplePage());
  EXPECT_FALSE(test_tools::Exists(site / "moved.dog"));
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
  test_tools::TmuxSession tmux(Cmd() + test_tools::ShellQuote(line), dir.path(), 100, 10,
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
