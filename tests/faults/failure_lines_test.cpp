// Each failure ends with one line on standard error that names the error,
// the step, the file the failing step worked on (as the program named it,
// and where that stands on the host) and the reason, the host's own where
// the host refused. A table of failing steps, each with the file it names.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::MakeDirectory;
using test_tools::TempDir;
using test_tools::WriteFile;

struct Site {
  TempDir dir;
  int lockHolder = -1;
  Site() {
    MakeDirectory(dir / "A");
    WriteFile(dir / "A/one", "");
    WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
    WriteFile(dir / "INDEX.HTM", CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"})));
  }
  ~Site() {
    if (lockHolder >= 0) close(lockHolder);
    chmod(dir.path().c_str(), 0755);
  }
  // As the one record's listing path.
  void ListingPath(const std::string& path) {
    WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", path, "files"}}));
  }
  // A directory the interpreter may not write: for root, whose run becomes
  // the directory's owner, another user's.
  void Unwritable() {
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir.path().c_str(), 1234, 1234), 0);
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  }
  // Another run holds the directory, as a run holds it.
  void Held() {
    lockHolder = open((dir / test_tools::kLockFile).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(lockHolder, LOCK_EX), 0);
  }
};

// The last line of a text, without its line end.
std::string LastLine(const std::string& text) {
  // Unfinished or empty output comes back marked, so it cannot equal an expected line.
  if (text.empty() || text.back() != '\n') return "(no line end) " + text;
  // The search skips the final line end: in "a\nbc\n", of size 5, it starts at 3 and finds 1, so
  // substr(2, 2) gives "bc". For a single line nothing is found, and start + 1 wraps to 0, which
  // makes the length size - 1.
  const auto start = text.find_last_of('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1, text.size() - 1 - (start + 1));
}

// `line` with <dir> standing for the site as the program names it.
std::string InSite(std::string line, const Site& site) {
  const std::string dir = std::filesystem::canonical(site.dir.path());
  for (auto at = line.find("<dir>"); at != std::string::npos; at = line.find("<dir>"))
    line.replace(at, 5, dir);
  return line;
}

// Each failing site against the exact line that names it: what the program
// was doing, the file (its DOS name, and the host path it reached), and why,
// in the host's words where the host refused and in the program's where the
// run stopped itself.
TEST(FailureLines, EachFailingStepNamesItsFileAndTheReason) {
  const struct {
    const char* why;
    std::function<void(Site&)> setUp;
    std::string argument;
    test_tools::RunOptions options;
    int status;
    // What follows "tallyup: "; <dir> stands for the site.
    std::string line;
  } cases[] = {
      {.why = "the list file is missing",
       .setUp = [](Site& s) { unlink((s.dir / "INDEX.DAT").c_str()); },
       .argument = "index",
       .status = 53,
       .line = "error 53 at step 20: INDEX.DAT (<dir>/INDEX.DAT): cannot open the list file: No "
               "such file "
               "or directory"},
      {.why = "a name the rules refuse reaches no host path",
       .setUp = [](Site&) {},
       .argument = "index.htm",
       .status = 64,
       .line =
           "error 64 at step 20: INDEX.HTM.DAT: not a DOS file name: give the page's name without "
           ".htm, at most eight characters"},
      {.why = "a directory of the name is missing",
       .setUp = [](Site&) {},
       .argument = "nosuch\\index",
       .status = 76,
       .line = "error 76 at step 20: NOSUCH\\INDEX.DAT (<dir>/NOSUCH/INDEX.DAT): the list file's "
               "directory is not there"},
      {.why = "the list file ends in its header",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "INDEX.DAT", CrLf({"-", "Total:"}));
           },
       .argument = "index",
       .status = 62,
       .line =
           "error 62 at step 23: INDEX.DAT (<dir>/INDEX.DAT): the list file ends before its three "
           "header lines (a reserved line, the texts before and after the total), or mixes DOS and "
           "Unix line ends"},
      {.why = "another run holds the directory past the wait's bound",
       .setUp = [](Site& s) { s.Held(); },
       .argument = "index",
       .status = 70,
       .line = "error 70 at step 47: <dir>: gave up after 10 minutes of waiting for another run in "
               "this "
               "directory to end"},
      {.why = "the scratch listing cannot be deleted",
       .setUp = [](Site& s) { MakeDirectory(s.dir / "spit.dog"); },
       .argument = "index",
       .status = 75,
       .line =
           "error 75 at step 54: spit.dog (<dir>/spit.dog): the interpreter did not delete the old "
           "scratch listing, whose lines would be counted"},
      {.why = "the interpreter cannot be started",
       .setUp = [](Site&) {},
       .argument = "index",
       .options = {.env = {"COMSPEC=/no/such/program"}},
       .status = 5,
       .line = "error 5 at step 54: /no/such/program (/no/such/program): cannot start the "
               "interpreter: No "
               "such file or directory"},
      {.why = "COMSPEC is a relative name",
       .setUp = [](Site&) {},
       .argument = "index",
       .options = {.env = {"COMSPEC=tallycmd"}},
       .status = 5,
       .line =
           "error 5 at step 54: tallycmd: COMSPEC must name the interpreter by an absolute path"},
      {.why = "the last record is cut short",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "INDEX.DAT", CrLf({"-", "T", "t", "A:", "A", "files", "B:"}));
           },
       .argument = "index",
       .status = 62,
       .line =
           "error 62 at step 55: INDEX.DAT record 2: the list file ends before the record's three "
           "lines (a record cut short, or an empty line at the end)"},
      {.why = "a listing path the interpreter would read as a second command",
       .setUp = [](Site& s) { s.ListingPath("files\\a & del *.*"); },
       .argument = "index",
       .status = 64,
       .line = "error 64 at step 56: INDEX.DAT record 1: the listing path files\\a & del *.* is "
               "refused: "
               "the interpreter would read '&' in it as its own syntax"},
      {.why = "a refused listing path is named with its control bytes escaped",
       .setUp = [](Site& s) { s.ListingPath("x\x1b[2J\"y"); },
       .argument = "index",
       .status = 64,
       .line =
           "error 64 at step 56: INDEX.DAT record 1: the listing path x\\x1b[2J\"y is refused: the "
           "interpreter would read an unpaired double quote in it as its own syntax"},
      {.why = "a listing path too long for a command",
       .setUp = [](Site& s) { s.ListingPath(std::string(108, 'A')); },
       .argument = "index",
       .status = 5,
       .line = "error 5 at step 56: INDEX.DAT record 1: the listing path " + std::string(108, 'A') +
               " makes a command longer than the interpreter takes (124 characters)"},
      {.why = "the interpreter made no scratch listing and said nothing",
       .setUp = [](Site&) {},
       .argument = "index",
       .options = {.env = {"COMSPEC=/bin/true"}},
       .status = 53,
       .line = "error 53 at step 59: the interpreter made no scratch listing in <dir>"},
      {.why = "the interpreter may not write the working directory",
       .setUp = [](Site& s) { s.Unwritable(); },
       .argument = "index",
       .status = 53,
       .line =
           "error 53 at step 59: the interpreter made no scratch listing in <dir> (it said: Access "
           "denied)"},
      {.why = "the listing filled the disk",
       .setUp = [](Site& s) { test_tools::Fill(s.dir / "A", 200, "a_rather_long_file_name_"); },
       .argument = "index",
       .options = {.fileSizeLimit = 1024},
       .status = 61,
       .line =
           "error 61 at step 65: spit.dog (<dir>/spit.dog): the listing of INDEX.DAT record 1 (A) "
           "was cut short: no room was left (a full disk, a quota or a file size limit) (it said: "
           "Insufficient disk space)"},
      {.why = "the page is missing",
       .setUp = [](Site& s) { unlink((s.dir / "INDEX.HTM").c_str()); },
       .argument = "index",
       .status = 53,
       .line = "error 53 at step 71: INDEX.HTM (<dir>/INDEX.HTM): cannot open the page: No such "
               "file or "
               "directory"},
      {.why = "the temporary page cannot be made",
       .setUp = [](Site& s) { MakeDirectory(s.dir / "tallyup.aaa"); },
       .argument = "index",
       .status = 75,
       .line =
           "error 75 at step 72: tallyup.aaa (<dir>/tallyup.aaa): cannot make the temporary page: "
           "Permission denied"},
      {.why = "the page has no markers",
       .setUp = [](Site& s) { WriteFile(s.dir / "INDEX.HTM", CrLf({"<HTML>"})); },
       .argument = "index",
       .status = 62,
       .line =
           "error 62 at step 80: INDEX.HTM (<dir>/INDEX.HTM): no start marker <!--#LIST --> in the "
           "page (spelled so, alone on its line)"},
      {.why = "the page has only the end marker",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "INDEX.HTM", CrLf({"<HTML>", faults::kEndMarker, "</HTML>"}));
           },
       .argument = "index",
       .status = 62,
       .line =
           "error 62 at step 80: INDEX.HTM (<dir>/INDEX.HTM): no start marker <!--#LIST --> in the "
           "page (spelled so, alone on its line)"},
      {.why = "the page has only the start marker",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "INDEX.HTM", CrLf({"<HTML>", faults::kStartMarker, "</HTML>"}));
           },
       .argument = "index",
       .status = 62,
       .line = "error 62 at step 101: INDEX.HTM (<dir>/INDEX.HTM): no end marker <!--#ENDLIST --> "
               "after "
               "the start marker (spelled so, alone on its line)"},
      {.why = "the end marker is the page's last line",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "INDEX.HTM", "<HTML>\r\n" + std::string(faults::kStartMarker) +
                                                "\r\n" + faults::kEndMarker);
           },
       .argument = "index",
       .status = 62,
       .line =
           "error 62 at step 110: INDEX.HTM (<dir>/INDEX.HTM): the end marker is the page's last "
           "line: add a line after it"},
      {.why = "the page is read-only",
       .setUp = [](Site& s) { chmod((s.dir / "INDEX.HTM").c_str(), 0444); },
       .argument = "index",
       .status = 75,
       .line =
           "error 75 at step 117: INDEX.HTM (<dir>/INDEX.HTM): the page may not be replaced (it is "
           "read-only, immutable or append-only, or its directory may not be changed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    c.setUp(site);
    if (testing::Test::HasFatalFailure()) return;
    const auto result = faults::RunTallyup(site.dir.path(), {c.argument}, c.options);
    EXPECT_EQ(result.exitCode, c.status);
    EXPECT_EQ(LastLine(result.err), InSite("tallyup: " + c.line, site)) << result.err;
  }
}

// A full disk at a writing step names the temporary page.
TEST(FailureLines, AFullDiskNamesTheTemporaryPage) {
  Site site;
  WriteFile(site.dir / "INDEX.HTM", CrLf({std::string(600, 'h'), std::string(600, 'h'),
                                          faults::kStartMarker, faults::kEndMarker, "z"}));
  const auto result = faults::RunTallyup(site.dir.path(), {"index"}, {.fileSizeLimit = 512});
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(LastLine(result.err),
            "tallyup: error 61 at step 88: tallyup.aaa (" + site.dir.path() +
                "/tallyup.aaa): no room left for the new page (a full disk, a quota or a file "
                "size limit); the page is unchanged");
}

// Whichever open the limit on open files stops, the line names the file
// that could not be opened and the limit.
TEST(FailureLines, ADescriptorLimitNamesTheFileItStopped) {
#ifdef TALLYUP_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' runtime needs handles of its own at any moment";
#endif
  int stopped = 0;
  for (long limit = 3; limit <= 12; ++limit) {
    SCOPED_TRACE(limit);
    Site site;
    const auto result = faults::RunTallyup(site.dir.path(), {"index"}, {.openFileLimit = limit});
    if (result.exitCode != 67) continue;
    ++stopped;
    const std::string line = LastLine(result.err);
    EXPECT_TRUE(line.starts_with("tallyup: error 67 at step ")) << line;
    EXPECT_TRUE(line.ends_with(": Too many open files: the limit (ulimit -n) is too low")) << line;
    // The step's number, then a file's DOS name before anything else.
    const std::size_t name = line.find(": ", std::string("tallyup: error 67 at step").size()) + 2;
    const std::string named = line.substr(name, line.find_first_of(" :", name) - name);
    EXPECT_TRUE(named == "INDEX.DAT" || named == "INDEX.HTM" || named == "spit.dog" ||
                named == "tallyup.aaa" || named == "tallycmd" || named == test_tools::kLockFile)
        << line;
  }
  EXPECT_GT(stopped, 0) << "no limit stopped the run";
}

// A file system that takes no new file says so, in the program's words
// where the interpreter's (a file it could not make) do not tell why: one
// mounted read-only, one out of inodes, one full. Needs root to mount one.
TEST(FailureLines, AFileSystemThatTakesNoFileSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  const struct {
    const char* why;
    const char* options;  // remounted with these after the site is made
    std::function<void(const std::string&)> fill;
    int status;
    std::string line;
  } cases[] = {
      {.why = "mounted read-only",
       .options = "remount,ro",
       .status = 53,
       .line =
           "error 53 at step 59: the interpreter made no scratch listing in <dir>: its file system "
           "is read-only (it said: File creation error)"},
      {.why = "out of inodes",
       .options = nullptr,
       .fill =
           [](const std::string& dir) {
             for (int i = 0; i < 1000; ++i) {
               const int made =
                   open((dir + "/pad" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
               if (made < 0) break;
               close(made);
             }
           },
       .status = 53,
       .line =
           "error 53 at step 59: the interpreter made no scratch listing in <dir>: its file system "
           "has no free inodes (it said: Access denied)"},
      {.why = "full",
       .options = nullptr,
       .fill =
           [](const std::string& dir) {
             const int filler = open((dir + "/filler").c_str(), O_CREAT | O_WRONLY, 0644);
             const std::string block(4096, 'x');
             while (write(filler, block.data(), block.size()) > 0) {
             }
             close(filler);
           },
       .status = 62,
       .line =
           "error 62 at step 61: spit.dog (<dir>/spit.dog): the scratch listing is empty, not even "
           "its separator line: the disk is full (it said: Insufficient disk space)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    const std::string disk = site.dir / "disk";
    MakeDirectory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              "size=256k,nr_inodes=64,mode=0755") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    for (const char* name : {"INDEX.DAT", "INDEX.HTM"}) {
      WriteFile(disk + "/" + name, test_tools::ReadFile(site.dir / name));
    }
    MakeDirectory(disk + "/A");
    test_tools::Fill(disk + "/A", 3);
    if (c.fill) c.fill(disk);
    if (c.options != nullptr) {
      ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, ""), 0)
          << std::strerror(errno);
    }
    const auto result = faults::RunTallyup(disk, {"index"});
    EXPECT_EQ(result.exitCode, c.status);
    std::string line = "tallyup: " + c.line;
    for (auto at = line.find("<dir>"); at != std::string::npos; at = line.find("<dir>"))
      line.replace(at, 5, std::filesystem::canonical(disk).string());
    EXPECT_EQ(LastLine(result.err), line) << result.err;
    umount2(disk.c_str(), MNT_DETACH);
  }
}

// Under systemd, standard error is the journal when JOURNAL_STREAM names its
// device and inode: each line then carries its priority, so that
// journalctl -p err finds the failure and -p warning the warning too. When
// the variable names another file (standard output is the journal,
// standard error not), the lines are plain.
TEST(FailureLines, InTheJournalEachLineCarriesItsPriority) {
  Site site;
  WriteFile(site.dir / "INDEX.DAT",
            faults::ListFile("Total:", "files", {{"A:", "A", "files"}, {"B:", "gone", "files"}}));
  unlink((site.dir / "INDEX.HTM").c_str());
  const std::string log = site.dir.path() + "/../" + std::to_string(getpid()) + "-journal.log";
  WriteFile(log, "");
  struct stat status {};
  ASSERT_EQ(stat(log.c_str(), &status), 0);
  const std::string journal = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  const std::string warning =
      "tallyup: warning: INDEX.DAT record 2: gone names no entry; its count is 0\n";
  const std::string failure = "tallyup: error 53 at step 71: INDEX.HTM (" + site.dir.path() +
                              "/INDEX.HTM): cannot open the page: No such file or directory\n";
  const struct {
    std::string stream;
    std::string err;
  } cases[] = {
      {.stream = journal, .err = "<4>" + warning + "<3>" + failure},
      {.stream = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino + 1),
       .err = warning + failure},
      {.stream = "garbage", .err = warning + failure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    WriteFile(log, "");
    const auto result = test_tools::Run(
        {"/bin/sh", "-c", "exec \"$0\" index 2>>\"$1\"", test_tools::TallyupExe(), log},
        {.cwd = site.dir.path(), .env = {"JOURNAL_STREAM=" + c.stream}});
    EXPECT_EQ(result.exitCode, 53);
    // The interpreter's own messages are no lines of the program's.
    std::string err = test_tools::ReadFile(log);
    for (std::size_t at; (at = err.find("File not found")) != std::string::npos;) {
      err.erase(at, err.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(err, c.err);
  }
  unlink(log.c_str());
}

// Text from outside reaches standard error with its control bytes escaped:
// a listing path that names nothing (named in the warning) and an option
// given by the caller. The screen's own text shows no such byte either.
TEST(FailureLines, ControlBytesFromOutsideAreEscaped) {
  const std::string hostile = "x\x1b]0;OWNED\a\x1b[2J\x7f";
  const std::string shown = "x\\x1b]0;OWNED\\x07\\x1b[2J\\x7f";
  {
    Site site;
    WriteFile(site.dir / "INDEX.DAT",
              faults::ListFile("Total:", "files", {{"A:", "A", "files"}, {"B:", hostile, "f"}}));
    const auto result = faults::RunTallyup(site.dir.path(), {"index"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.err.find("tallyup: warning: INDEX.DAT record 2: " + shown +
                              " names no entry; its count is 0\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find_first_of("\x1b\a\x7f"), std::string::npos) << result.err;
  }
  {
    Site site;
    const auto result = faults::RunTallyup(site.dir.path(), {"--" + hostile});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.starts_with("tallyup: unknown option '--" + shown + "'\n"))
        << result.err;
    EXPECT_EQ(result.err.find_first_of("\x1b\a\x7f"), std::string::npos) << result.err;
  }
}

}  // namespace
