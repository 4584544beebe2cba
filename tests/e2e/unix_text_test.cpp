// Text written on a Unix host: a list file with no CR at all reads LF as
// its line end, and a page keeps the line ends of its own lines, the new
// list lines taking the start marker's. DOS text is read and written byte
// for byte as before.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "tests/e2e/site.h"

namespace {

using test_tools::CrLf;
using test_tools::Lf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

// The directory A of two files, its list file and its page.
struct Site {
  TempDir dir;
  Site(const std::string& list, const std::string& page) {
    e2e::Fill(dir / "A", 2);
    WriteFile(dir / "index.dat", list);
    WriteFile(dir / "index.htm", page);
  }
  test_tools::RunResult Run() { return e2e::RunTallyup(dir.path(), {"index"}); }
  std::string Page() { return ReadFile(dir / "index.htm"); }
};

const std::vector<std::string> kList = {"-", "Total:", "files", "A:", "A", "files"};
const std::string kDosPage = CrLf({"<UL>", "<!--#LIST -->", "old", "<!--#ENDLIST -->", "</UL>"});
const std::string kDosResult =
    CrLf({"<UL>", "<!--#LIST -->", "A: 2 files", "Total: 2 files", "<!--#ENDLIST -->", "</UL>"});

TEST(UnixText, AListFileWithoutACarriageReturnEndsItsLinesAtLineFeeds) {
  using P = std::pair<int, int>;
  const struct {
    const char* why;
    std::string list;
    std::optional<P> error;
  } cases[] = {
      {.why = "LF line ends", .list = Lf(kList), .error = std::nullopt},
      {.why = "CR LF line ends, as before", .list = CrLf(kList), .error = std::nullopt},
      {.why = "LF, and no line end at the end",
       .list = "-\nTotal:\nfiles\nA:\nA\nfiles",
       .error = std::nullopt},
      {.why = "LF, a quoted field keeps its comma and a blank line inside it",
       .list = "-\n\"Total, all:\"\nfiles\n\"A:\n\"\nA\nfiles\n",
       .error = std::nullopt},
      // The same rules as DOS's otherwise: a stray empty line is a record.
      {.why = "LF and a stray empty line after the last record",
       .list = Lf(kList) + "\n",
       .error = P{62, 55}},
      // Any CR at all: today's rules, under which an LF alone ends nothing.
      {.why = "mixed: one line with CR LF",
       .list = "-\r\nTotal:\nfiles\nA:\nA\nfiles\n",
       .error = P{62, 23}},
      {.why = "LF with a Ctrl-Z before a CR",
       .list = Lf(kList) + "\x1a\r\n",
       .error = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site(c.list, kDosPage);
    const auto result = site.Run();
    EXPECT_EQ(e2e::ErrorShown(result.out), c.error) << result.out;
    EXPECT_EQ(result.exitCode, c.error ? c.error->first : 0);
    if (!c.error) {
      const bool quoted = c.list.find('"') != std::string::npos;
      EXPECT_EQ(site.Page(), quoted ? CrLf({"<UL>", "<!--#LIST -->", "A:\n 2 files",
                                            "Total, all: 2 files", "<!--#ENDLIST -->", "</UL>"})
                                    : kDosResult);
    } else {
      EXPECT_EQ(site.Page(), kDosPage);
    }
  }
}

TEST(UnixText, APageKeepsItsLineEndsAndTheListTakesTheStartMarkers) {
  const std::string list = CrLf(kList);
  const struct {
    const char* why;
    std::string page;
    std::string result;
  } cases[] = {
      {.why = "CR LF: byte for byte as before", .page = kDosPage, .result = kDosResult},
      {.why = "LF: Unix still, only the list changed",
       .page = Lf({"<UL>", "<!--#LIST -->", "old", "<!--#ENDLIST -->", "</UL>"}),
       .result = Lf(
           {"<UL>", "<!--#LIST -->", "A: 2 files", "Total: 2 files", "<!--#ENDLIST -->", "</UL>"})},
      {.why = "mixed: each line keeps its own; the list ends as its start marker",
       .page = "<UL>\n<!--#LIST -->\r\nold\n<!--#ENDLIST -->\n<P>\r\n</UL>\n",
       .result = "<UL>\n<!--#LIST -->\r\nA: 2 files\r\nTotal: 2 files\r\n<!--#ENDLIST "
                 "-->\n<P>\r\n</UL>\n"},
      {.why = "LF, and no line end at the end: the last line takes the one before it",
       .page = "<UL>\n<!--#LIST -->\n<!--#ENDLIST -->\n</UL>",
       .result = "<UL>\n<!--#LIST -->\nA: 2 files\nTotal: 2 files\n<!--#ENDLIST -->\n</UL>\n"},
      {.why = "CR LF, and no line end at the end: CR LF, as before",
       .page = "<UL>\r\n<!--#LIST -->\r\n<!--#ENDLIST -->\r\n</UL>",
       .result = kDosResult},
      {.why = "a lone CR ends a line with CR LF, as before",
       .page = "<UL>\r<!--#LIST -->\r<!--#ENDLIST -->\r</UL>\r",
       .result = kDosResult},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site(list, c.page);
    const auto result = site.Run();
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
    EXPECT_EQ(site.Page(), c.result);
  }
}

}  // namespace
