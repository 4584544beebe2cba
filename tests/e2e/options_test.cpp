// The options as a user meets them: -q on finished and failed runs, in a
// log and in a terminal, and -C DIR beside a cd into DIR.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/e2e/site.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

const std::string kOldPage = e2e::Page({"<HTML>"}, {"old"}, {"</HTML>"});
const std::string kNewPage = e2e::Page({"<HTML>"}, {"A: 3 files", "Total: 3 files"}, {"</HTML>"});

// A site of one record, its directory A of three files, in `dir`.
void MakeSite(const std::string& dir) {
  e2e::Fill(dir + "/A", 3);
  WriteFile(dir + "/INDEX.DAT", e2e::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  WriteFile(dir + "/INDEX.HTM", kOldPage);
}

// Every entry of a directory tree with what it holds and whose it is.
struct Entry {
  std::string bytes;
  uid_t owner = 0;
  mode_t mode = 0;
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

void Take(const std::string& dir, const std::string& under, Tree& tree) {
  for (const std::string& name : test_tools::ListNames(dir + under)) {
    const std::string relative = under + "/" + name;
    struct stat st {};
    ASSERT_EQ(lstat((dir + relative).c_str(), &st), 0);
    tree[relative] = {S_ISREG(st.st_mode) ? ReadFile(dir + relative) : "", st.st_uid, st.st_mode};
    if (S_ISDIR(st.st_mode)) Take(dir, relative, tree);
  }
}
Tree Take(const std::string& dir) {
  Tree tree;
  Take(dir, "", tree);
  return tree;
}

TEST(QuietRun, AFinishedRunPrintsNothingAndAFailedOneOnlyItsLine) {
  TempDir site;
  MakeSite(site.path());
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    WriteFile(site / "INDEX.HTM", kOldPage);
    auto result = e2e::RunTallyup(site.path(), {quiet, "index"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kNewPage);

    // The same failure as without -q, on standard error alone, and no pause
    // (the fast clock is not preloaded: a pause would be twenty seconds).
    TempDir empty;
    const auto loud = e2e::RunTallyup(empty.path(), {"index"});
    result = test_tools::Run({test_tools::TallyupExe(), quiet, "index"}, {.cwd = empty.path()});
    EXPECT_EQ(result.exitCode, 53);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, loud.err);
    EXPECT_NE(result.err.find("tallyup: error 53 at step 20: INDEX.DAT"), std::string::npos)
        << result.err;
  }
}

// In a terminal nothing is drawn and nothing rings: what shows is the
// standard-error line, and the run ends at once.
TEST(QuietRun, InATerminalOnlyTheStandardErrorLineShows) {
  TempDir empty;
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " -q index; printf DONE$?", empty.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("DONE"));
  ASSERT_TRUE(tmux.WaitForExit());
  const std::string raw = tmux.RawOutput();
  EXPECT_EQ(raw, "tallyup: error 53 at step 20: INDEX.DAT (" + empty.path() +
                     "/INDEX.DAT): cannot open the list file: No such file or directory\r\nDONE53");
  EXPECT_EQ(raw.find('\a'), std::string::npos) << "no bell";
  EXPECT_EQ(raw.find("An Error Has Occured!"), std::string::npos);
}

// Run with -C from another directory, a run leaves the same files, bytes
// and owners as after a cd into the site, and says the same; nothing is
// made where it was started.
TEST(DirectoryOption, TheSameRunAsAfterACd) {
  TempDir base;
  MakeSite(base / "by cd");
  const auto byCd = e2e::RunTallyup(base / "by cd", {"index"});
  ASSERT_EQ(byCd.exitCode, 0) << byCd.out;
  const Tree expected = Take(base / "by cd");

  const struct {
    std::vector<std::string> args;
    std::string startIn;
  } cases[] = {
      {{"-C", base / "my site", "index"}, "elsewhere"},
      {{"-C", "../my site", "index"}, "elsewhere"},
      {{"--directory=" + base / "my site", "index"}, "elsewhere"},
      {{"--directory", "my site", "index"}, ""},
      {{"-C", base.path(), "-C", "my site", "index"}, "elsewhere"},
      {{"-q", "-C", base / "my site", "--", "index"}, "elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    MakeSite(base / "my site");
    const std::string startIn = c.startIn.empty() ? base.path() : base / c.startIn;
    test_tools::MakeDirectory(base / "elsewhere");
    const auto byOption = e2e::RunTallyup(startIn, c.args);
    EXPECT_EQ(byOption.exitCode, byCd.exitCode);
    if (c.args[0] != "-q") {
      EXPECT_EQ(byOption.out, byCd.out);
    } else {
      EXPECT_EQ(byOption.out, "");
    }
    EXPECT_EQ(byOption.err, byCd.err);
    Tree now = Take(base / "my site");
    for (auto& [name, entry] : now) entry.mode &= 07777;
    Tree want = expected;
    for (auto& [name, entry] : want) entry.mode &= 07777;
    EXPECT_EQ(now, want);
    EXPECT_TRUE(test_tools::ListNames(base / "elsewhere").empty());
    std::filesystem::remove_all(base / "my site");
  }
}

// A directory that cannot be entered stops the run before anything is
// looked for, as a cd that fails would stop the command after it: 76 for a
// directory that is not there or is no directory, naming it.
TEST(DirectoryOption, ADirectoryThatCannotBeEnteredStopsTheRunAtStepTwenty) {
  TempDir base;
  WriteFile(base / "file", "");
  MakeSite(base.path());
  const struct {
    std::string directory;
    int error;
    std::string reason;
  } cases[] = {
      {base / "missing", 76, "No such file or directory"},
      {base / "file", 76, "Not a directory"},
      {base / "missing/below", 76, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const auto result = e2e::RunTallyup(base.path(), {"-C", c.directory, "index"});
    EXPECT_EQ(e2e::ErrorShown(result.out), (std::pair{c.error, 20})) << result.out;
    EXPECT_EQ(result.exitCode, c.error);
    EXPECT_EQ(result.err, "tallyup: error " + std::to_string(c.error) +
                              " at step 20: cannot change into " + c.directory +
                              " (-C): " + c.reason + "\n");
    EXPECT_EQ(ReadFile(base / "INDEX.HTM"), kOldPage) << "the page where it started is not used";
  }
}

// Root with -C in another user's directory: as after a cd, the whole run
// is that user's, and it leaves the same files with the same owners.
TEST(DirectoryOption, RootInAnotherUsersDirectoryAsAfterACd) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, and a second user to become";
  constexpr uid_t kOtherUser = 1234;
  TempDir base;
  chmod(base.path().c_str(), 0755);
  auto make = [&](const std::string& site) {
    MakeSite(site);
    for (const char* name : {"", "/A", "/A/f1", "/A/f2", "/A/f3", "/INDEX.DAT", "/INDEX.HTM"}) {
      ASSERT_EQ(chown((site + name).c_str(), kOtherUser, kOtherUser), 0);
    }
  };
  make(base / "by-cd");
  make(base / "site");
  const auto byCd = e2e::RunTallyup(base / "by-cd", {"index"});
  const auto byOption = e2e::RunTallyup(base.path(), {"-C", base / "site", "index"});
  EXPECT_EQ(byCd.exitCode, 0) << byCd.out;
  EXPECT_EQ(byOption.exitCode, byCd.exitCode);
  EXPECT_EQ(byOption.out, byCd.out);
  EXPECT_EQ(byOption.err, byCd.err);
  const Tree expected = Take(base / "by-cd");
  EXPECT_EQ(Take(base / "site"), expected);
  for (const auto& [name, entry] : expected) EXPECT_EQ(entry.owner, kOtherUser) << name;
}

}  // namespace
