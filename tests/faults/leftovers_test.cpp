// Nothing left behind: a run removes its scratch listing and its temporary
// page when it ends, finished or failed, and only files that are its own;
// one left by a run that was killed outright is removed by the next run's
// own steps, as before.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

const std::string kOldPage = CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
const std::string kNewPage = CrLf(faults::PageLines(
    {"<HTML>"}, {faults::CountLine("A:", 2, "files"), faults::CountLine("Total:", 2, "files")},
    {"</HTML>"}));

void MakeSite(const std::string& dir) {
  test_tools::Fill(dir + "/A", 2);
  WriteFile(dir + "/INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  WriteFile(dir + "/INDEX.HTM", kOldPage);
}

void ExpectNeitherLeft(const std::string& dir) {
  EXPECT_FALSE(Exists(dir + "/spit.dog"));
  EXPECT_FALSE(Exists(dir + "/tallyup.aaa"));
}

TEST(FaultLeftovers, FinishedAndFailedRunsLeaveNeitherFile) {
  const struct {
    const char* why;
    std::function<void(const std::string&)> change;
    std::vector<std::string> args;
    int status;
    const std::string& page;
    std::string shell = "";  // run through /bin/sh with this in front
  } cases[] = {
      {.why = "finished",
       .change = [](const std::string&) {},
       .args = {"index"},
       .status = 0,
       .page = kNewPage},
      {.why = "--check",
       .change = [](const std::string&) {},
       .args = {"--check", "index"},
       .status = 1,
       .page = kOldPage},
      {.why = "--strict with a warning",
       .change =
           [](const std::string& d) {
             WriteFile(
                 d + "/INDEX.DAT",
                 faults::ListFile("Total:", "files", {{"A:", "A", "files"}, {"B:", "gone", "f"}}));
           },
       .args = {"--strict", "index"},
       .status = 3,
       .page = kOldPage},
      {.why = "a refused listing path after a counted one",
       .change =
           [](const std::string& d) {
             WriteFile(
                 d + "/INDEX.DAT",
                 faults::ListFile("Total:", "files", {{"A:", "A", "files"}, {"B:", "A|x", "f"}}));
           },
       .args = {"index"},
       .status = 64,
       .page = kOldPage},
      {.why = "no end marker",
       .change =
           [](const std::string& d) {
             WriteFile(d + "/INDEX.HTM", CrLf({"<HTML>", faults::kStartMarker, "old"}));
           },
       .args = {"index"},
       .status = 62,
       .page = kOldPage},
      {.why = "a read-only page",
       .change = [](const std::string& d) { chmod((d + "/INDEX.HTM").c_str(), 0444); },
       .args = {"index"},
       .status = 75,
       .page = kOldPage},
      {.why = "a full disk while the new page is written",
       .change =
           [](const std::string& d) {
             std::vector<std::string> head(200, std::string(60, 'h'));
             WriteFile(d + "/INDEX.HTM", CrLf(faults::PageLines(head, {"old"}, {"</HTML>"})));
           },
       .args = {"index"},
       .status = 61,
       .page = kOldPage,
       .shell = "ulimit -f 4; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir site;
    MakeSite(site.path());
    c.change(site.path());
    const std::string before = ReadFile(site / "INDEX.HTM");
    test_tools::RunResult result;
    if (c.shell.empty()) {
      result = faults::RunTallyup(site.path(), c.args);
    } else {
      std::string command = c.shell + test_tools::ShellQuote(test_tools::TallyupExe());
      for (const auto& arg : c.args) command += " " + arg;
      result = test_tools::Run({"/bin/sh", "-c", command}, {.cwd = site.path(), .fastClock = true});
    }
    EXPECT_EQ(result.exitCode, c.status) << result.out << result.err;
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), c.status == 0 ? c.page : before);
    ExpectNeitherLeft(site.path());
  }
}

// The error screen's end cannot write the temporary page's last buffer:
// the fatal report ends the run, and still nothing is left.
TEST(FaultLeftovers, ARunEndingInTheFatalReportLeavesNeitherFile) {
  TempDir site;
  test_tools::MakeSiteEndingInTheFatalReport(site.path());
  const std::string before = ReadFile(site / "INDEX.HTM");
  const auto result =
      test_tools::Run({"/bin/sh", "-c",
                       std::string(test_tools::kOneBlockLimit) +
                           test_tools::ShellQuote(test_tools::TallyupExe()) + " index"},
                      {.cwd = site.path(), .fastClock = true});
  ASSERT_TRUE(faults::FatalShown(result.out)) << result.out;
  EXPECT_EQ(ReadFile(site / "INDEX.HTM"), before);
  ExpectNeitherLeft(site.path());
}

// Files of those names that the run did not make: one of an older run is
// removed by the first delete command and the temporary page's making, as
// always; a run that fails before it has made its own leaves such a file
// alone, and so does one whose delete command could not remove it.
TEST(FaultLeftovers, FilesOfTheNamesThatTheRunDidNotMake) {
  {
    SCOPED_TRACE("left by a run killed outright");
    TempDir site;
    MakeSite(site.path());
    WriteFile(site / "spit.dog", "stale\r\n---\r\n");
    WriteFile(site / "tallyup.aaa", "stale\r\n");
    const auto result = faults::RunTallyup(site.path(), {"index"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(ReadFile(site / "INDEX.HTM"), kNewPage);
    ExpectNeitherLeft(site.path());
  }
  {
    SCOPED_TRACE("a run that fails before its first command");
    TempDir site;
    WriteFile(site / "spit.dog", "stale\r\n---\r\n");
    WriteFile(site / "tallyup.aaa", "stale\r\n");
    const auto result = faults::RunTallyup(site.path(), {"index"});
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{53, 20})) << result.out;
    EXPECT_EQ(ReadFile(site / "spit.dog"), "stale\r\n---\r\n");
    EXPECT_EQ(ReadFile(site / "tallyup.aaa"), "stale\r\n");
  }
  {
    SCOPED_TRACE("a read-only scratch listing the delete command leaves");
    TempDir site;
    MakeSite(site.path());
    WriteFile(site / "spit.dog", "stale\r\n---\r\n");
    ASSERT_EQ(chmod((site / "spit.dog").c_str(), 0444), 0);
    const auto result = faults::RunTallyup(site.path(), {"index"});
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{75, 54})) << result.out;
    EXPECT_EQ(ReadFile(site / "spit.dog"), "stale\r\n---\r\n");
  }
}

}  // namespace
