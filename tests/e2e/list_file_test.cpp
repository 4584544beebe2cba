// The list file as a maintainer writes it, and what the run makes of it.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/site.h"

namespace {

using e2e::ListSection;
using e2e::Record;
using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

struct Site {
  TempDir dir;
  Site() {
    e2e::Fill(dir / "a", 2);
    WriteFile(dir / "index.htm", e2e::Page({"<UL>"}, {}, {"</UL>"}));
  }
  test_tools::RunResult Run(const std::string& list, const std::string& argument = "index") {
    WriteFile(dir / "index.dat", list);
    return e2e::RunTallyup(dir.path(), {argument});
  }
};

TEST(ListFile, TheNameIsFoundWhateverItsCase) {
  for (const char* name : {"index.dat", "INDEX.DAT", "Index.Dat"}) {
    TempDir dir;
    e2e::Fill(dir / "a", 2);
    WriteFile(dir / name, e2e::ListFile("T:", "t", {{"A:", "a", "f"}}));
    WriteFile(dir / "Index.Htm", e2e::Page({}, {}, {"end"}));
    for (const char* argument : {"index", "INDEX", "iNdEx"}) {
      const auto result = e2e::RunTallyup(dir.path(), {argument});
      ASSERT_FALSE(e2e::ErrorShown(result.out)) << name << " " << argument << "\n" << result.out;
    }
    EXPECT_EQ(ListSection(ReadFile(dir / "Index.Htm")),
              (std::vector<std::string>{"A: 2 f", "T: 2 t"}))
        << "the page keeps its own spelling";
    std::vector<std::string> names = {test_tools::kLockFile, "Index.Htm", "a", name};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(test_tools::ListNames(dir.path()), names);
  }
}

TEST(ListFile, NamesTheRulesRefuseAndFilesThatAreNotThere) {
  Site site;
  site.Run(e2e::ListFile("T:", "t", {{"A:", "a", "f"}}));
  const struct {
    std::string argument;
    int error;
  } cases[] = {
      {.argument = "INDEX.HTM", .error = 64},     // a second dot
      {.argument = "ninechars", .error = 64},     // more than eight characters before the dot
      {.argument = "in|dex", .error = 64},        // a forbidden character
      {.argument = "missing", .error = 53},       // no such list file
      {.argument = "nodir\\index", .error = 76},  // no such directory
      {.argument = "in dex", .error = 53},        // a blank inside stays part of the name
      {.argument = "d:index", .error = 68},       // no other drive
  };
  for (const auto& c : cases) {
    const auto result = e2e::RunTallyup(site.dir.path(), {c.argument});
    EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(c.error, 20)) << c.argument;
  }
}

// Blanks after the name are no part of it, however they come (a caller's
// padding, an empty argument, the blank cmd.exe leaves before a redirection
// it took away); blanks inside it are, as before.
TEST(ListFile, BlanksAfterTheNameAreDroppedAndBlanksInsideStay) {
  TempDir dir;
  e2e::Fill(dir / "a", 2);
  for (const char* name : {"index", "my page"}) {
    WriteFile(dir / (std::string(name) + ".dat"), e2e::ListFile("T:", "t", {{"A:", "a", "f"}}));
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"index "},
                                               {"index", ""},
                                               {"index   "},
                                               {"my page "},
                                               {"my", "page", ""},
                                               {"--", "index "}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const std::string page = args[0].starts_with("my") ? "my page" : "index";
    WriteFile(dir / (page + ".htm"), e2e::Page({}, {"old"}, {"end"}));
    const auto result = e2e::RunTallyup(dir.path(), args);
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ListSection(ReadFile(dir / (page + ".htm"))),
              (std::vector<std::string>{"A: 2 f", "T: 2 t"}));
  }
  EXPECT_EQ(test_tools::ListNames(dir.path()),
            (std::vector<std::string>{test_tools::kLockFile, "a", "index.dat", "index.htm",
                                      "my page.dat", "my page.htm"}));
}

TEST(ListFile, HeadersAndRecordsThatFallShort) {
  const struct {
    const char* why;
    std::string list;
    int error;
    int step;
  } cases[] = {
      {.why = "an empty file", .list = "", .error = 62, .step = 21},
      {.why = "one header field", .list = CrLf({"-"}), .error = 62, .step = 22},
      {.why = "two header fields", .list = CrLf({"-", "T:"}), .error = 62, .step = 23},
      {.why = "no record after the header",
       .list = CrLf({"-", "T:", "t"}),
       .error = 62,
       .step = 55},
      {.why = "a last record of two fields",
       .list = CrLf({"-", "T:", "t", "A:", "a", "f", "B:", "a"}),
       .error = 62,
       .step = 55},
      {.why = "a stray empty line after the last record",
       .list = CrLf({"-", "T:", "t", "A:", "a", "f", ""}),
       .error = 62,
       .step = 55},
  };
  for (const auto& c : cases) {
    Site site;
    const auto result = site.Run(c.list);
    EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(c.error, c.step)) << c.why;
    EXPECT_EQ(ReadFile(site.dir / "index.htm"), e2e::Page({"<UL>"}, {}, {"</UL>"})) << c.why;
  }
}

TEST(ListFile, FieldsAsTheFieldReaderTakesThem) {
  const struct {
    const char* why;
    std::string list;
    std::vector<std::string> section;
  } cases[] = {
      {.why = "an editor's end mark after the last line",
       .list = CrLf({"-", "T:", "t", "A:", "a", "f"}) + "\x1a",
       .section = {"A: 2 f", "T: 2 t"}},
      {.why = "a comma in a quoted lead text stays",
       .list = CrLf({"-", "T:", "t", "\"<LI>Tools, misc:\"", "a", "f"}),
       .section = {"<LI>Tools, misc: 2 f", "T: 2 t"}},
      {.why = "blanks before a field are not part of it",
       .list = CrLf({"-", "  T:", "t", "   A:", "  a", "f"}),
       .section = {"A: 2 f", "T: 2 t"}},
      {.why = "a comma splits an unquoted field and shifts the rest",
       .list = CrLf({"-", "T:", "t", "A:,a", "f", "B:", "a", "g"}),
       .section = {"A: 2 f", "B: 2 g", "T: 4 t"}},
      {.why = "the reserved field may hold anything, or be empty",
       .list = CrLf({"", "T:", "t", "A:", "a", "f"}),
       .section = {"A: 2 f", "T: 2 t"}},
  };
  for (const auto& c : cases) {
    Site site;
    const auto result = site.Run(c.list);
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << c.why << "\n" << result.out;
    EXPECT_EQ(ListSection(ReadFile(site.dir / "index.htm")), c.section) << c.why;
  }
}

TEST(ListFile, AThousandRecordsAreCountedAndTheRestNeverRead) {
  Site site;
  std::vector<Record> records;
  for (int i = 1; i <= 1000; ++i) {
    records.push_back({std::string("R").append(std::to_string(i)).append(":"), "a", "f"});
  }
  // Exactly a thousand: all counted, and nothing to say.
  auto result = site.Run(e2e::ListFile("T:", "t", records));
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out.substr(0, 500);
  EXPECT_EQ(result.err, "");
  // A record after the thousandth that would stop the run if it were read:
  // it is not, and standard error says so.
  result = site.Run(e2e::ListFile("T:", "t", records) + CrLf({"broken"}));
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out.substr(0, 500);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            "tallyup: warning: INDEX.DAT: only the first 1000 records are used; the rest is not "
            "read\n");
  const auto section = ListSection(ReadFile(site.dir / "index.htm"));
  ASSERT_EQ(section.size(), 1001u);
  EXPECT_EQ(section[0], "R1: 2 f");
  EXPECT_EQ(section[999], "R1000: 2 f");
  EXPECT_EQ(section[1000], "T: 2000 t");
}

TEST(ListFile, ASubdirectoryArgumentKeepsTheScratchFilesHere) {
  TempDir dir;
  e2e::Fill(dir / "sub/files", 3);
  WriteFile(dir / "sub/index.dat", e2e::ListFile("T:", "t", {{"A:", "sub\\files", "f"}}));
  WriteFile(dir / "sub/index.htm", e2e::Page({}, {"old"}, {"end"}));
  const auto result = e2e::RunTallyup(dir.path(), {"sub\\index"});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ListSection(ReadFile(dir / "sub/index.htm")),
            (std::vector<std::string>{"A: 3 f", "T: 3 t"}));
  EXPECT_EQ(test_tools::ListNames(dir.path()),
            (std::vector<std::string>{test_tools::kLockFile, "sub"}));
  EXPECT_EQ(test_tools::ListNames(dir / "sub"),
            (std::vector<std::string>{"files", "index.dat", "index.htm"}));
}

}  // namespace
