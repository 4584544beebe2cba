// The whole job end to end: the page rewritten between its markers, the
// failures and what each leaves on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/site.h"
#include "tests/tools/screen_cells.h"
#include "tests/tools/tmux_session.h"

namespace {

using namespace std::string_literals;
using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

// The example of the list file's format: 12 utilities and 7 games.
struct ExampleSite {
  TempDir dir;
  ExampleSite(const std::string& page) {
    e2e::Fill(dir / "FILES/UTIL", 12);
    e2e::Fill(dir / "FILES/GAMES", 7, "g");
    for (int i = 1; i <= 7; ++i)
      rename((dir / "FILES/GAMES/g" + std::to_string(i)).c_str(),
             (dir / "FILES/GAMES/G" + std::to_string(i) + ".ZIP").c_str());
    WriteFile(dir / "FILES/GAMES/README.TXT", "");
    WriteFile(dir / "INDEX.DAT", CrLf({"-", "<P>All files on line:", "</P>",
                                       "<LI>Utilities:", dir.path() + "/FILES/UTIL", "files</LI>",
                                       "<LI>Games:", "FILES\\GAMES\\*.ZIP", "archives</LI>"}));
    WriteFile(dir / "INDEX.HTM", page);
  }
  test_tools::RunResult Run() { return e2e::RunTallyup(dir.path(), {"index"}); }
  std::string PageNow() { return ReadFile(dir / "INDEX.HTM"); }
};

const std::vector<std::string> kNewList = {
    "<LI>Utilities: 12 files</LI>", "<LI>Games: 7 archives</LI>", "<P>All files on line: 19 </P>"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(PageRewrite, TheExampleGivesItsThreeListLinesAndASecondRunTheSameBytes) {
  ExampleSite site(e2e::Page({"<HTML>", "<UL>"}, {"<LI>old, stale line</LI>", "\"quoted\""},
                             {"</UL>", "<P>a, b and \"c\"</P>", "</HTML>"}));
  const auto result = site.Run();
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  const std::string expected =
      CrLf(Joined({{"<HTML>", "<UL>", "<!--#LIST -->"},
                   kNewList,
                   {"<!--#ENDLIST -->", "</UL>", "<P>a, b and \"c\"</P>", "</HTML>"}}));
  EXPECT_EQ(site.PageNow(), expected);
  EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
  EXPECT_EQ(site.Run().exitCode, 0);
  EXPECT_EQ(site.PageNow(), expected);
}

TEST(PageRewrite, MarkerPlacesThatMatter) {
  const struct {
    const char* why;
    std::string page;
    std::vector<std::string> result;
  } cases[] = {
      {.why = "an empty old list",
       .page = CrLf({"a", "<!--#LIST -->", "<!--#ENDLIST -->", "z"}),
       .result = Joined({{"a", "<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "z"}})},
      {.why = "the start marker as the first line",
       .page = CrLf({"<!--#LIST -->", "old", "<!--#ENDLIST -->", "z"}),
       .result = Joined({{"<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "z"}})},
      {.why = "an end marker before the start marker is copied",
       .page = CrLf({"<!--#ENDLIST -->", "<!--#LIST -->", "old", "<!--#ENDLIST -->", "z"}),
       .result =
           Joined({{"<!--#ENDLIST -->", "<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "z"}})},
      {.why = "a second start marker inside the old list is dropped",
       .page =
           CrLf({"a", "<!--#LIST -->", "<!--#LIST -->", "<!--#ENDLIST -->", "<!--#LIST -->", "z"}),
       .result =
           Joined({{"a", "<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "<!--#LIST -->", "z"}})},
      {.why = "indented markers keep their blanks",
       .page = CrLf({"  <!--#LIST -->  ", "old", "   <!--#ENDLIST -->", "z"}),
       .result = Joined({{"  <!--#LIST -->  "}, kNewList, {"   <!--#ENDLIST -->", "z"}})},
      {.why = "a Ctrl-Z ends the text",
       .page = CrLf({"<!--#LIST -->", "<!--#ENDLIST -->", "z"}) + "\x1axx\r\n",
       .result = Joined({{"<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "z"}})},
  };
  for (const auto& c : cases) {
    ExampleSite site(c.page);
    const auto result = site.Run();
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << c.why << "\n" << result.out;
    EXPECT_EQ(site.PageNow(), CrLf(c.result)) << c.why;
  }
}

TEST(PageRewrite, AStartMarkerAfterTheThousandthLineWorks) {
  std::vector<std::string> head;
  for (int i = 0; i < 2500; ++i) head.push_back("<P>line " + std::to_string(i) + "</P>");
  ExampleSite site(e2e::Page(head, {"old"}, {"end"}));
  const auto result = site.Run();
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out.substr(0, 2000);
  EXPECT_EQ(site.PageNow(),
            CrLf(Joined({head, {"<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "end"}})));
}

// Lines longer than any buffer or holding, before, between and behind the
// markers, and markers with more blanks around them than a block holds:
// the page's own lines come through byte for byte.
TEST(PageRewrite, LinesOfAnyLengthComeThroughByteForByte) {
  auto line = [](std::size_t size, char fill) {
    std::string text(size, fill);
    for (std::size_t i = 0; i < size; i += 97) text[i] = ",\" \t<>"[i % 6];
    return text;
  };
  const std::string wide(700, ' ');
  std::vector<std::string> head;
  for (int i = 0; i < 3000; ++i) head.push_back("<P>line " + std::to_string(i) + "</P>");
  head.push_back(line(300000, 'h'));
  head.push_back(wide + "<!--#LIST --> not the marker");
  const std::vector<std::string> tail = {line(65536, 'x'), line(65537, 'y'), line(200000, 't'), "",
                                         "</HTML>"};
  const std::string startLine = wide + "<!--#LIST -->" + wide;
  const std::string endLine = wide + "<!--#ENDLIST -->   ";
  ExampleSite site(CrLf(Joined({head, {startLine, line(250000, 'o'), endLine}, tail})));
  const auto result = site.Run();
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out.substr(0, 2000);
  EXPECT_TRUE(site.PageNow() == CrLf(Joined({head, {startLine}, kNewList, {endLine}, tail})))
      << "the page's own lines are not copied unchanged";
  // The dots between two headings, the lines wrapped as they may be.
  auto dots = [&](const std::string& from, const std::string& to) {
    const auto start = result.out.find(from), end = result.out.find(to);
    if (start == std::string::npos || end == std::string::npos || end < start) return -1L;
    return static_cast<long>(std::count(result.out.begin() + static_cast<long>(start),
                                        result.out.begin() + static_cast<long>(end), '.'));
  };
  const long headItems = static_cast<long>(head.size()) + 1;
  EXPECT_EQ(dots("** Looking for Start Command ", "** Adding File List "), headItems + 1);
  EXPECT_EQ(dots("** Adding File List ", "** Adding total count "), headItems + 1);
  EXPECT_EQ(dots("** Looking for End Command ", "** Finishing up the HTML "), 3);
  EXPECT_EQ(dots("** Finishing up the HTML ", "FINISHED!"), static_cast<long>(tail.size()) + 1);
}

// A page without a start marker is read to its end once; nothing of it is
// written (the temporary page, kept from being removed at the end of the
// run, is empty).
TEST(PageRewrite, APageOfManyBlocksWithoutAStartMarkerWritesNothingOfIt) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) lines.push_back("<P>line " + std::to_string(i) + "</P>");
  lines.push_back(std::string(100000, 'l'));
  const std::string page = CrLf(lines);
  ExampleSite site(page);
  const auto result =
      e2e::RunTallyup(site.dir.path(), {"index"}, {.faults = "unlinkat:tallyup.aaa=EPERM"});
  EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(62, 80));
  EXPECT_EQ(site.PageNow(), page);
  ASSERT_TRUE(Exists(site.dir / "tallyup.aaa"));
  EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"), "");
}

TEST(PageRewrite, PagesThatCannotBeRewrittenAreLeftAsTheyWere) {
  const struct {
    const char* why;
    std::string page;
    int error;
    int step;
  } cases[] = {
      {.why = "no start marker",
       .page = CrLf({"a", "<!--#list -->", "<!--#ENDLIST -->", "z"}),
       .error = 62,
       .step = 80},
      {.why = "no end marker",
       .page = CrLf({"a", "<!--#LIST -->", "old"}),
       .error = 62,
       .step = 101},
      {.why = "the end marker as the last line",
       .page = CrLf({"a", "<!--#LIST -->", "<!--#ENDLIST -->"}),
       .error = 62,
       .step = 110},
  };
  for (const auto& c : cases) {
    ExampleSite site(c.page);
    const auto result = site.Run();
    EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(c.error, c.step)) << c.why;
    EXPECT_EQ(site.PageNow(), c.page) << c.why;
  }
}

// The new page was made whole before the page was found read-only; the
// failed run removes it.
TEST(PageRewrite, AReadOnlyPageIsErrorSeventyFiveAndStays) {
  ExampleSite site(e2e::Page({"a"}, {}, {"z"}));
  chmod((site.dir / "INDEX.HTM").c_str(), 0444);
  auto result =
      e2e::RunTallyup(site.dir.path(), {"index"}, {.faults = "unlinkat:tallyup.aaa=EPERM"});
  EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(75, 117));
  EXPECT_EQ(site.PageNow(), e2e::Page({"a"}, {}, {"z"}));
  EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"),
            CrLf(Joined({{"a", "<!--#LIST -->"}, kNewList, {"<!--#ENDLIST -->", "z"}})));
  result = site.Run();
  EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(75, 117));
  EXPECT_EQ(site.PageNow(), e2e::Page({"a"}, {}, {"z"}));
  EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
}

TEST(PageRewrite, APageOnAnotherFileSystemStays) {
  test_tools::OtherFileSystemDir other("tu");
  if (other.path().empty()) GTEST_SKIP() << "no other file system to write in";
  struct stat a {
  }, b{};
  TempDir probe;
  stat(other.path().c_str(), &a);
  stat(probe.path().c_str(), &b);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  ExampleSite site(e2e::Page({"a"}, {}, {"z"}));
  const std::string page = e2e::Page({"far"}, {}, {"away"});
  WriteFile(other / "FAR.HTM", page);
  WriteFile(other / "FAR.DAT", ReadFile(site.dir / "INDEX.DAT"));
  // The argument names the page on the other file system, in DOS form.
  const auto result = e2e::RunTallyup(site.dir.path(), {other.path() + "/far"});
  EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(74, 118));
  EXPECT_EQ(ReadFile(other / "FAR.HTM"), page);
  EXPECT_FALSE(Exists(site.dir / "tallyup.aaa")) << "the failed run removes its new page";
}

TEST(PageRewrite, AFullDiskWhileWritingIsErrorSixtyOneAndThePageStays) {
  std::vector<std::string> head;
  for (int i = 0; i < 400; ++i)
    head.push_back("<P>a line of the page's head, number " + std::to_string(i));
  ExampleSite site(e2e::Page(head, {}, {"z"}));
  const std::string before = site.PageNow();
  // The other files of the run are smaller than the limit; the new page is not.
  const auto result = e2e::RunTallyup(
      site.dir.path(), {"index"}, {.fileSizeLimit = 4096, .faults = "unlinkat:tallyup.aaa=EPERM"});
  const auto shown = e2e::ErrorShown(result.out);
  ASSERT_TRUE(shown) << result.out.substr(0, 3000);
  EXPECT_EQ(shown->first, 61);
  EXPECT_EQ(shown->second, 88);
  EXPECT_EQ(site.PageNow(), before);
  EXPECT_EQ(test_tools::ReadFile(site.dir / "tallyup.aaa").size(), 4096u)
      << "exactly the blocks that were written";
}

TEST(PageRewrite, TheProgressScreenRedirected) {
  ExampleSite site(e2e::Page({"a", "b"}, {"old"}, {"y", "z"}));
  const auto result = site.Run();
  const std::string expected = std::string("PAGE*TALLY*KIT version 1.1 ");
  ASSERT_EQ(result.out.rfind(expected, 0), 0u) << result.out << result.err;
  const auto lines = e2e::Lines(result.out, "\n");
  ASSERT_EQ(lines.size(), 8u) << result.out;
  EXPECT_EQ(lines[1], "** Gathering Up File Information ...");
  EXPECT_EQ(lines[2], "** Looking for Start Command ....");
  EXPECT_EQ(lines[3], "** Adding File List ....");
  EXPECT_EQ(lines[4], "** Adding total count ");
  EXPECT_EQ(lines[5], "** Looking for End Command ...");
  EXPECT_EQ(lines[6], "** Finishing up the HTML ...");
  EXPECT_EQ(lines[7], "FINISHED!");
}

}  // namespace

namespace {

TEST(PageRewrite, InATerminalTheProgressScreenIsInItsColoursAndFinishedBlinks) {
  ExampleSite site(e2e::Page({"a", "b"}, {"old"}, {"y", "z"}));
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index; printf PROMPT", site.dir.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitFor("PROMPT"));
  const auto rows = tmux.Rows();
  EXPECT_EQ(rows[1], "** Gathering Up File Information ...");
  EXPECT_EQ(rows[6], "** Finishing up the HTML ...");
  EXPECT_EQ(rows[7], "FINISHED!");
  EXPECT_EQ(rows[8], "PROMPT");
  const auto screen = test_tools::ParseRows(tmux.RowsWithEscapes());
  const int red = test_tools::SgrForeground(4), lightBlue = test_tools::SgrForeground(9),
            darkGrey = test_tools::SgrForeground(8);
  EXPECT_EQ(screen[0][0].foreground, red) << "the title";
  for (int row = 1; row <= 6; ++row) {
    const auto& cells = screen[static_cast<std::size_t>(row)];
    EXPECT_EQ(cells[0].foreground, lightBlue) << "heading of row " << row + 1;
    if (row != 4) {
      EXPECT_EQ(cells.back().character, '.');
      EXPECT_EQ(cells.back().foreground, darkGrey) << "dots of row " << row + 1;
    }
  }
  for (std::size_t c = 0; c < 9; ++c) {
    EXPECT_EQ(screen[7][c].foreground, red);
    EXPECT_TRUE(screen[7][c].blink);
  }
  EXPECT_FALSE(screen[8][0].blink) << "the terminal's attributes are given back";
}

}  // namespace
