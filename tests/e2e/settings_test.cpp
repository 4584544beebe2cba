// The settings files as a site's owner meets them: the real program with
// $XDG_CONFIG_HOME (or $HOME/.config) holding tallyup.conf.

#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/site.h"
#include "tests/tools/test_tools.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::ReadFile;
using test_tools::RunOptions;
using test_tools::RunResult;
using test_tools::TempDir;
using test_tools::WriteFile;

// The lines of a redirected run's output, whatever their line ends.
std::vector<std::string> OutputLines(std::string out) {
  std::erase(out, '\r');
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool HasLine(const RunResult& result, const std::string& line) {
  const auto lines = OutputLines(result.out);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The program in an empty directory with `env` added; the fast clock keeps
// an error screen short.
RunResult RunWith(const std::vector<std::string>& env, const std::vector<std::string>& args,
                  const std::vector<std::string>& unset = {}) {
  TempDir dir;
  std::vector<std::string> argv = {test_tools::TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options{.cwd = dir.path(), .env = env, .unset = unset, .fastClock = true};
  RunResult result = test_tools::Run(argv, options);
  EXPECT_TRUE(test_tools::ListNames(dir.path()).empty()) << "a file was made";
  return result;
}

const std::string kDefaultTitle =
    std::string("PAGE*TALLY*KIT version 1.1 ") + settings::kPublisherNotice;

TEST(SettingsFile, TheUsersFileSetsTheTitleAndTheContactTexts) {
  TempDir config;
  WriteFile(config / "tallyup.conf",
            "# Example Web Services\n"
            "publisher_notice = (C) Example Web Services\n"
            "\n"
            "dialup_1 = none\n"
            "dialup_2 = \"  spaced  \"\n"
            "telnet_host = www.example.com\n"
            "email = webmaster@example.com\n");
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path()};

  RunResult result = RunWith(env, {});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(HasLine(result, "PAGE*TALLY*KIT version 1.1 (C) Example Web Services")) << result.out;
  EXPECT_EQ(result.err, "");

  result = RunWith(env, {"index"});
  EXPECT_TRUE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_TRUE(HasLine(result, "14.4 : none         28.8 :   spaced  ")) << result.out;
  EXPECT_TRUE(HasLine(result, "Telnet/Web : www.example.com")) << result.out;
  EXPECT_TRUE(HasLine(result, "e-mail : webmaster@example.com")) << result.out;

  // Without XDG_CONFIG_HOME, the file in $HOME/.config.
  TempDir home;
  test_tools::MakeDirectory(home / ".config");
  WriteFile(home / ".config/tallyup.conf", "publisher_notice = (C) Home\n");
  result = RunWith({"HOME=" + home.path()}, {"--help"}, {"XDG_CONFIG_HOME"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(HasLine(result, "PAGE*TALLY*KIT version 1.1 (C) Home")) << result.out;
}

// No file, and no directory for it: the build's settings, and nothing said.
TEST(SettingsFile, AMissingFileIsNoError) {
  TempDir empty;
  for (const std::string& configHome : {empty.path(), empty / "no/such/directory"}) {
    const RunResult result = RunWith({"XDG_CONFIG_HOME=" + configHome}, {"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(HasLine(result, kDefaultTitle)) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

// A site whose run would finish; after a settings file stops it, not a
// byte of it has changed and nothing has been added.
struct FinishingSite {
  TempDir dir;
  FinishingSite() {
    test_tools::MakeDirectory(dir / "files");
    e2e::Fill(dir / "files", 3);
    WriteFile(dir / "INDEX.DAT", e2e::ListFile("Total:", "files", {{"Files:", "files", "here"}}));
    WriteFile(dir / "INDEX.HTM", e2e::Page({"<HTML>"}, {"old"}, {"</HTML>"}));
  }
  void ExpectUntouched() const {
    EXPECT_EQ(test_tools::ListNames(dir.path()),
              (std::vector<std::string>{"INDEX.DAT", "INDEX.HTM", "files"}));
    EXPECT_EQ(ReadFile(dir / "INDEX.HTM"), e2e::Page({"<HTML>"}, {"old"}, {"</HTML>"}));
  }
};

TEST(SettingsFile, AMalformedOrUnreadableFileStopsTheRunBeforeAnythingIsMade) {
  const struct {
    std::string name;
    std::string text;  // the file's bytes; none for a directory of the name
    std::string problem;
  } cases[] = {
      {.name = "a line without '='",
       .text = "# mine\nemail webmaster@example.com\n",
       .problem = "tallyup.conf:2: expected \"key = value\""},
      {.name = "an unknown key",
       .text = "email = a@b\n\nphone = 555\n",
       .problem = "tallyup.conf:3: unknown setting \"phone\""},
      {.name = "a key set twice",
       .text = "email = a@b\nemail = c@d\n",
       .problem = "tallyup.conf:2: \"email\" set again (first on line 1)"},
      {.name = "a directory", .text = "", .problem = "tallyup.conf: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir config;
    if (c.text.empty()) {
      test_tools::MakeDirectory(config / "tallyup.conf");
    } else {
      WriteFile(config / "tallyup.conf", c.text);
    }
    FinishingSite site;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"index"}, {"--help"}}) {
      const RunResult result =
          e2e::RunTallyup(site.dir.path(), args, {.env = {"XDG_CONFIG_HOME=" + config.path()}});
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "tallyup: " + config.path() + "/" + c.problem + "\n");
    }
    site.ExpectUntouched();
  }
}

// Root reads any file; the site's owner, whom root's cron may run it as,
// may not read one of root's.
TEST(SettingsFile, AFileTheUserMayNotReadStopsTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, and a second user to become";
  constexpr uid_t kOtherUser = 1234;
  FinishingSite site;
  chmod(site.dir.path().c_str(), 0755);
  for (const char* name : {"", "/files", "/INDEX.DAT", "/INDEX.HTM"}) {
    ASSERT_EQ(chown((site.dir.path() + name).c_str(), kOtherUser, kOtherUser), 0);
  }
  TempDir config;
  chmod(config.path().c_str(), 0755);
  WriteFile(config / "tallyup.conf", "email = root@example.com\n");
  chmod((config / "tallyup.conf").c_str(), 0600);
  const std::string id = std::to_string(kOtherUser);
  const RunResult result = test_tools::Run(
      {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
       test_tools::TallyupExe(), "index"},
      {.cwd = site.dir.path(), .env = {"XDG_CONFIG_HOME=" + config.path()}, .fastClock = true});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tallyup: " + config.path() + "/tallyup.conf: Permission denied\n");
  site.ExpectUntouched();
}

// In a terminal the program never takes it: the message, and the shell's
// prompt line as it was.
TEST(SettingsFile, InATerminalTheMessageIsAllThatShows) {
  TempDir config;
  WriteFile(config / "tallyup.conf", "email\n");
  FinishingSite site;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index", site.dir.path(), 80, 25,
                               {"XDG_CONFIG_HOME=" + config.path()});
  tmux.Go();
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), "2");
  std::string raw = tmux.RawOutput();
  std::erase(raw, '\r');
  EXPECT_EQ(raw, "tallyup: " + config.path() + "/tallyup.conf:1: expected \"key = value\"\n");
  site.ExpectUntouched();
}

// The screens' width is that of the texts the run shows: a notice that
// makes the title line wider than the terminal gets the plain form, with
// the line whole.
TEST(SettingsFile, ANoticeWiderThanTheTerminalGetsThePlainForm) {
  TempDir config;
  const std::string notice = "(C) " + std::string(56, 'x');
  WriteFile(config / "tallyup.conf", "publisher_notice = " + notice + "\n");
  TempDir dir;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " --help", dir.path(), 80, 25,
                               {"XDG_CONFIG_HOME=" + config.path()});
  tmux.Go();
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), "0");
  const std::string raw = tmux.RawOutput();
  EXPECT_EQ(raw.find("\x1b["), std::string::npos) << "nothing is drawn";
  EXPECT_NE(raw.find("PAGE*TALLY*KIT version 1.1 " + notice), std::string::npos) << raw;
}

}  // namespace
