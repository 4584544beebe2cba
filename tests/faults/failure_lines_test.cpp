// Each failure ends with one line on standard error that names the error,
// the step, the file the failing step worked on (as the program named it,
// and where that stands on the host) and the reason, the host's own where
// the host refused. A table of failing steps, each with the file it names.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  Site() {
    MakeDirectory(dir / "A");
    WriteFile(dir / "A/one", "");
    WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
    WriteFile(dir / "INDEX.HTM", CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"})));
  }
};

// The last line of a text, without its line end.
std::string LastLine(const std::string& text) {
  if (text.empty() || text.back() != '\n') return "(no line end) " + text;
  const auto start = text.find_last_of('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1, text.size() - 1 - (start + 1));
}

TEST(FailureLines, EachFailingStepNamesItsFileAndTheReason) {
  const struct {
    const char* why;
    std::function<void(Site&)> setUp;
    std::string argument;
    std::vector<std::string> env;
    int status;
    // What follows "tallyup: error N at step S: "; <dir> stands for the site.
    std::string line;
  } cases[] = {
      {"the list file is missing",
       [](Site& s) { unlink((s.dir / "INDEX.DAT").c_str()); },
       "index",
       {},
       53,
       "error 53 at step 20: INDEX.DAT (<dir>/INDEX.DAT): No such file or directory"},
      {"a name the rules refuse reaches no host path",
       [](Site&) {},
       "index.htm",
       {},
       64,
       "error 64 at step 20: INDEX.HTM.DAT: Bad file name"},
      {"a directory of the name is missing",
       [](Site&) {},
       "nosuch\\index",
       {},
       76,
       "error 76 at step 20: NOSUCH\\INDEX.DAT (<dir>/NOSUCH/INDEX.DAT): Path not found"},
      {"the list file ends in its header",
       [](Site& s) {
         WriteFile(s.dir / "INDEX.DAT", CrLf({"-", "Total:"}));
       },
       "index",
       {},
       62,
       "error 62 at step 23: INDEX.DAT (<dir>/INDEX.DAT): Input past end of file"},
      {"the scratch listing cannot be deleted",
       [](Site& s) { MakeDirectory(s.dir / "spit.dog"); },
       "index",
       {},
       75,
       "error 75 at step 54: spit.dog (<dir>/spit.dog): Path/File access error"},
      {"the interpreter cannot be started",
       [](Site&) {},
       "index",
       {"COMSPEC=/no/such/program"},
       5,
       "error 5 at step 54: /no/such/program (/no/such/program): No such file or directory"},
      {"COMSPEC is a relative name",
       [](Site&) {},
       "index",
       {"COMSPEC=tallycmd"},
       5,
       "error 5 at step 54: tallycmd: COMSPEC must name the interpreter by an absolute path"},
      {"a listing path too long works on no file",
       [](Site& s) {
         WriteFile(s.dir / "INDEX.DAT",
                   faults::ListFile("Total:", "files", {{"A:", std::string(108, 'A'), "files"}}));
       },
       "index",
       {},
       5,
       "error 5 at step 56: Illegal function call"},
      {"the interpreter made no scratch listing",
       [](Site&) {},
       "index",
       {"COMSPEC=/bin/true"},
       53,
       "error 53 at step 59: spit.dog (<dir>/spit.dog): No such file or directory"},
      {"the page is missing",
       [](Site& s) { unlink((s.dir / "INDEX.HTM").c_str()); },
       "index",
       {},
       53,
       "error 53 at step 71: INDEX.HTM (<dir>/INDEX.HTM): No such file or directory"},
      {"the temporary page cannot be made",
       [](Site& s) { MakeDirectory(s.dir / "tallyup.aaa"); },
       "index",
       {},
       75,
       "error 75 at step 72: tallyup.aaa (<dir>/tallyup.aaa): Permission denied"},
      {"the page has no start marker",
       [](Site& s) { WriteFile(s.dir / "INDEX.HTM", CrLf({"<HTML>"})); },
       "index",
       {},
       62,
       "error 62 at step 80: INDEX.HTM (<dir>/INDEX.HTM): Input past end of file"},
      {"the page is read-only",
       [](Site& s) { chmod((s.dir / "INDEX.HTM").c_str(), 0444); },
       "index",
       {},
       75,
       "error 75 at step 117: INDEX.HTM (<dir>/INDEX.HTM): Path/File access error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    c.setUp(site);
    const auto result = faults::RunTallyup(site.dir.path(), {c.argument}, {.env = c.env});
    EXPECT_EQ(result.exitCode, c.status);
    std::string line = "tallyup: " + c.line;
    for (auto at = line.find("<dir>"); at != std::string::npos; at = line.find("<dir>"))
      line.replace(at, 5, site.dir.path());
    EXPECT_EQ(LastLine(result.err), line) << result.err;
  }
}

// A full disk at a writing step names the temporary page.
TEST(FailureLines, AFullDiskNamesTheTemporaryPage) {
  Site site;
  WriteFile(site.dir / "INDEX.HTM", CrLf({std::string(600, 'h'), std::string(600, 'h'),
                                          faults::kStartMarker, faults::kEndMarker, "z"}));
  const auto result = faults::RunTallyup(site.dir.path(), {"index"}, {.fileSizeLimit = 512});
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(LastLine(result.err), "tallyup: error 61 at step 88: tallyup.aaa (" + site.dir.path() +
                                      "/tallyup.aaa): Disk full");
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
                              "/INDEX.HTM): No such file or directory\n";
  const struct {
    std::string stream;
    std::string err;
  } cases[] = {
      {journal, "<4>" + warning + "<3>" + failure},
      {std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino + 1), warning + failure},
      {"garbage", warning + failure},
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
