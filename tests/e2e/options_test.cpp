// The options as a user meets them: -q on finished and failed runs, in a
// log and in a terminal, and -C DIR beside a cd into DIR.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/settings.h"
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
      {.args = {"-C", base / "my site", "index"}, .startIn = "elsewhere"},
      {.args = {"-C", "../my site", "index"}, .startIn = "elsewhere"},
      {.args = {"--directory=" + base / "my site", "index"}, .startIn = "elsewhere"},
      {.args = {"--directory", "my site", "index"}, .startIn = ""},
      {.args = {"-C", base.path(), "-C", "my site", "index"}, .startIn = "elsewhere"},
      {.args = {"-q", "-C", base / "my site", "--", "index"}, .startIn = "elsewhere"},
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
      {.directory = base / "missing", .error = 76, .reason = "No such file or directory"},
      {.directory = base / "file", .error = 76, .reason = "Not a directory"},
      {.directory = base / "missing/below", .error = 76, .reason = "No such file or directory"},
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

namespace {

// What stat tells of a file that a run must leave alone.
struct FileState {
  ino_t inode = 0;
  uid_t owner = 0;
  mode_t mode = 0;
  timespec modified{};
  timespec changed{};
};
FileState StateOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {st.st_ino, st.st_uid, st.st_mode, st.st_mtim, st.st_ctim};
}
void ExpectSameFile(const FileState& now, const FileState& before) {
  EXPECT_EQ(now.inode, before.inode);
  EXPECT_EQ(now.owner, before.owner);
  EXPECT_EQ(now.mode, before.mode);
  EXPECT_EQ(now.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(now.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(now.changed.tv_sec, before.changed.tv_sec);
  EXPECT_EQ(now.changed.tv_nsec, before.changed.tv_nsec);
}

// The run's own files are gone: only the site's are left.
void ExpectOnlyTheSite(const std::string& dir) {
  EXPECT_EQ(test_tools::Exists(dir + "/tallyup.aaa"), false) << dir;
}

const std::string kUnixPage =
    "<HTML>\n<!--#LIST -->\nA: 3 files\nTotal: 3 files\n<!--#ENDLIST -->\n</HTML>\n";
const std::string kScreen =
    test_tools::Lf({std::string("PAGE*TALLY*KIT version 1.1 ") + settings::kPublisherNotice,
                    "** Gathering Up File Information ..", "** Looking for Start Command ...",
                    "** Adding File List ...", "** Adding total count ",
                    "** Looking for End Command ....", "** Finishing up the HTML ..", "FINISHED!"});

// A page whose new bytes are its own is not replaced: the same file, owner,
// mode and times; the run says and shows what it always did, and exits 0.
TEST(UnchangedPage, IsLeftAloneWithItsInodeAndTimes) {
  for (const std::string& current : {kNewPage, kUnixPage}) {
    SCOPED_TRACE(current);
    TempDir site;
    MakeSite(site.path());
    WriteFile(site / "INDEX.HTM", current);
    ASSERT_EQ(chmod((site / "INDEX.HTM").c_str(), 0640), 0);
    const FileState before = StateOf(site / "INDEX.HTM");
    const auto result = e2e::RunTallyup(site.path(), {"index"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, kScreen) << "the screen of any run";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), current);
    ExpectSameFile(StateOf(site / "INDEX.HTM"), before);
    ExpectOnlyTheSite(site.path());
  }
}

// Nothing to replace, so nothing to refuse: a read-only page that would stay
// the same is no failure; one that would change still is (75 at 117).
TEST(UnchangedPage, AReadOnlyPageThatWouldStayTheSame) {
  TempDir site;
  MakeSite(site.path());
  WriteFile(site / "INDEX.HTM", kNewPage);
  ASSERT_EQ(chmod((site / "INDEX.HTM").c_str(), 0444), 0);
  auto result = e2e::RunTallyup(site.path(), {"index"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  ExpectOnlyTheSite(site.path());
  ASSERT_EQ(chmod((site / "INDEX.HTM").c_str(), 0644), 0);
  WriteFile(site / "INDEX.HTM", kOldPage);
  ASSERT_EQ(chmod((site / "INDEX.HTM").c_str(), 0444), 0);
  result = e2e::RunTallyup(site.path(), {"index"});
  EXPECT_EQ(e2e::ErrorShown(result.out), (std::pair{75, 117})) << result.out;
}

// --check counts and makes the new page as a run does, shows the same
// screen, and replaces nothing: 0 when the page would stay as it is, 1 when
// it would change, said on standard error.
TEST(CheckOption, TellsWhetherThePageWouldChangeAndReplacesNothing) {
  TempDir site;
  MakeSite(site.path());
  const FileState before = StateOf(site / "INDEX.HTM");
  auto result = e2e::RunTallyup(site.path(), {"--check", "index"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("FINISHED!"), std::string::npos) << result.out;
  EXPECT_EQ(result.err,
            "tallyup: INDEX.HTM (" + site.path() + "/INDEX.HTM) would change (--check)\n");
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kOldPage);
  ExpectSameFile(StateOf(site / "INDEX.HTM"), before);
  ExpectOnlyTheSite(site.path());

  // Quiet, as CI runs it.
  result = e2e::RunTallyup(site.path(), {"-q", "--check", "index"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");

  WriteFile(site / "INDEX.HTM", kNewPage);
  result = e2e::RunTallyup(site.path(), {"--check", "index"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kNewPage);
  ExpectOnlyTheSite(site.path());

  // A failure is a failure, as in any run.
  WriteFile(site / "INDEX.HTM", "no markers\r\n");
  result = e2e::RunTallyup(site.path(), {"--check", "index"});
  EXPECT_EQ(e2e::ErrorShown(result.out), (std::pair{62, 80})) << result.out;
  EXPECT_EQ(result.exitCode, 62);
}

// What diff -u writes for two texts, labelled as the program labels them.
std::string DiffUtils(const std::string& before, const std::string& after) {
  TempDir dir;
  WriteFile(dir / "old", before);
  WriteFile(dir / "new", after);
  return test_tools::Run({"/bin/sh", "-c",
                          "diff -u --label a/INDEX.HTM --label b/INDEX.HTM " +
                              test_tools::ShellQuote(dir / "old") + " " +
                              test_tools::ShellQuote(dir / "new")})
      .out;
}

// --diff: standard output carries the diff alone, which patch applies to
// the page to give the page a run would make; the page itself stays.
TEST(DiffOption, PatchMakesTheNewPageOfTheDiff) {
  const struct {
    std::string page;
    const char* why;
  } cases[] = {
      {.page = kOldPage, .why = "a DOS page"},
      {.page = "<HTML>\n<!--#LIST -->\nold\n<!--#ENDLIST -->\n</HTML>",
       .why = "a Unix page without a last LF"},
      {.page =
           e2e::Page({"1", "2", "3", "4", "5"}, {"A: 3 files", "Total: 2 files"}, {"6", "7", "8"}),
       .why = "one line of the list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir site, made;
    MakeSite(site.path());
    MakeSite(made.path());
    WriteFile(site / "INDEX.HTM", c.page);
    WriteFile(made / "INDEX.HTM", c.page);
    ASSERT_EQ(e2e::RunTallyup(made.path(), {"index"}).exitCode, 0);
    const std::string newPage = ReadFile(made / "INDEX.HTM");
    const FileState before = StateOf(site / "INDEX.HTM");

    const auto result = e2e::RunTallyup(site.path(), {"--diff", "index"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, DiffUtils(c.page, newPage)) << "as diff -u writes it";
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), c.page);
    ExpectSameFile(StateOf(site / "INDEX.HTM"), before);
    ExpectOnlyTheSite(site.path());

    WriteFile(site / "changes", result.out);
    const auto patched = test_tools::Run({"/bin/sh", "-c", "patch -o patched INDEX.HTM < changes"},
                                         {.cwd = site.path()});
    ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err;
    EXPECT_EQ(ReadFile(site / "patched"), newPage);
  }
}

TEST(DiffOption, AnUnchangedPageHasNoDiffAndAFailureOnlyItsLine) {
  TempDir site;
  MakeSite(site.path());
  WriteFile(site / "INDEX.HTM", kNewPage);
  auto result = e2e::RunTallyup(site.path(), {"--diff", "index"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  WriteFile(site / "INDEX.HTM", "no markers\r\n");
  result = test_tools::Run({test_tools::TallyupExe(), "--diff", "index"}, {.cwd = site.path()});
  EXPECT_EQ(result.exitCode, 62);
  EXPECT_EQ(result.out, "") << "no screen, no pause";
  EXPECT_NE(result.err.find("tallyup: error 62 at step 80: INDEX.HTM"), std::string::npos)
      << result.err;
}

// A diff that standard output cannot take whole fails the run: a diff cut
// short would apply as another page.
TEST(DiffOption, ADiffThatCannotBeWrittenFailsTheRun) {
  TempDir site;
  MakeSite(site.path());
  const auto result = test_tools::Run(
      {"/bin/sh", "-c",
       test_tools::ShellQuote(test_tools::TallyupExe()) + " --diff index >/dev/full"},
      {.cwd = site.path()});
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(result.err,
            "tallyup: error 61 at step 117: the diff could not be written to standard output: No "
            "space left on device\n");
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kOldPage);
}

// --strict: a warning fails the run with status 3 before the page is opened,
// the warning and the verdict on standard error; without it the same run
// publishes its counts and exits 0.
TEST(StrictOption, AWarningFailsTheRunAndThePageStays) {
  TempDir site;
  MakeSite(site.path());
  WriteFile(
      site / "INDEX.DAT",
      e2e::ListFile("Total:", "files", {{"A:", "A", "files"}, {"Gone:", "renamed", "files"}}));
  const FileState before = StateOf(site / "INDEX.HTM");
  auto result = e2e::RunTallyup(site.path(), {"--strict", "index"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_FALSE(e2e::ErrorShown(result.out)) << "no error number: no error screen";
  EXPECT_EQ(result.out.find("FINISHED!"), std::string::npos) << result.out;
  EXPECT_TRUE(result.err.ends_with(
      "tallyup: warning: INDEX.DAT record 2: renamed names no entry; its count is 0\n"
      "tallyup: INDEX.HTM not replaced: 1 warning with --strict\n"))
      << result.err;
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kOldPage);
  ExpectSameFile(StateOf(site / "INDEX.HTM"), before);
  ExpectOnlyTheSite(site.path());

  result = e2e::RunTallyup(site.path(), {"index"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"),
            e2e::Page({"<HTML>"}, {"A: 3 files", "Gone: 0 files", "Total: 3 files"}, {"</HTML>"}));

  // With no warning, --strict changes nothing.
  WriteFile(site / "INDEX.DAT", e2e::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  result = e2e::RunTallyup(site.path(), {"--strict", "-q", "index"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kNewPage);
}

TEST(StrictOption, RecordsPastTheThousandthFailTheRun) {
  TempDir site;
  MakeSite(site.path());
  std::vector<e2e::Record> records(1001, {"R:", "A", "f"});
  WriteFile(site / "INDEX.DAT", e2e::ListFile("T:", "t", records));
  const auto result = e2e::RunTallyup(site.path(), {"-q", "--strict", "--check", "index"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "tallyup: warning: INDEX.DAT: only the first 1000 records are used; the rest is not "
            "read\n"
            "tallyup: INDEX.HTM not replaced: 1 warning with --strict\n");
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kOldPage);
}

}  // namespace

namespace {

// The README's CI line on the example site: 1 and the changes, which patch
// applies; once the page is current, 0 and no changes.
TEST(DiffOption, TheReadmesCiLine) {
  const std::string line = test_tools::DocumentedLine("README.md", "tallyup --strict --diff ");
  ASSERT_FALSE(line.empty()) << "the README has no CI line";
  TempDir site, made;
  for (const std::string& dir : {site.path(), made.path()}) {
    std::filesystem::copy(test_tools::SourceDir() + "/examples/site", dir,
                          std::filesystem::copy_options::recursive);
  }
  ASSERT_EQ(e2e::RunTallyup(made.path(), {"index"}).exitCode, 0);
  const std::string program = test_tools::TallyupExe();
  const std::string path = "PATH=" + program.substr(0, program.rfind('/')) + ":/usr/bin:/bin";
  auto result = test_tools::Run({"/bin/sh", "-c", line}, {.cwd = site.path(), .env = {path}});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const auto patched =
      test_tools::Run({"/bin/sh", "-c", "patch index.htm < changes.diff"}, {.cwd = site.path()});
  ASSERT_EQ(patched.exitCode, 0) << patched.out << patched.err;
  EXPECT_EQ(ReadFile(site / "index.htm"), ReadFile(made / "index.htm"));
  result = test_tools::Run({"/bin/sh", "-c", line}, {.cwd = site.path(), .env = {path}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(site / "changes.diff"), "");
}

}  // namespace
