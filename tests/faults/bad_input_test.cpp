// Input a maintainer or an attacker might hand the program: odd bytes in
// the list file and the page, fields and lines past every limit, random
// garbage, forbidden characters in the argument, and listing paths that try
// to make the interpreter write, pipe, read or leave the site. Each run
// ends with its error number on the error screen or with a correct page,
// never with a crash or a hang, and nothing but the run's own files is
// written.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "tests/faults/fault_site.h"

namespace {

using namespace std::string_literals;
using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ListNames;
using test_tools::ListSection;
using test_tools::MakeDirectory;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

const std::string kPage = CrLf(faults::PageLines({"<HTML>"}, {"<LI>old"}, {"</HTML>"}));

// A site with the directory A of two files and a few bystanders that no
// listing path may touch.
struct Site {
  TempDir dir;
  Site() {
    MakeDirectory(dir / "A");
    WriteFile(dir / "A/one", "");
    WriteFile(dir / "A/two", "");
    WriteFile(dir / "VICTIM", "keep me\r\n");
  }
  test_tools::RunResult Run(const std::string& list, const std::string& page = kPage,
                            const std::vector<std::string>& args = {"index"}) {
    WriteFile(dir / "INDEX.DAT", list);
    WriteFile(dir / "INDEX.HTM", page);
    return faults::RunTallyup(dir.path(), args, {.timeoutSeconds = 30});
  }
  std::string Page() const { return ReadFile(dir / "INDEX.HTM"); }
  // Nothing but the run's own files is made, and the bystanders are whole.
  void ExpectNothingElseWritten() const {
    for (const auto& name : ListNames(dir.path())) {
      const bool own = name == "A" || name == "VICTIM" || name == "INDEX.DAT" ||
                       name == "INDEX.HTM" || name == "spit.dog" || name == "tallyup.aaa" ||
                       name == test_tools::kLockFile;
      EXPECT_TRUE(own) << "a file was made: " << name;
    }
    EXPECT_EQ(ListNames(dir / "A"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ReadFile(dir / "VICTIM"), "keep me\r\n");
  }
};

// Ended by itself, with the error number it showed as its exit status (0
// when it finished), and never in the fatal report.
void ExpectRunEndedProperly(const test_tools::RunResult& result) {
  EXPECT_EQ(result.signal, 0) << "killed by a signal (or hung and was killed)";
  const auto shown = faults::ErrorShown(result.out);
  EXPECT_EQ(result.exitCode, shown ? shown->first : 0);
  EXPECT_FALSE(faults::FatalShown(result.out)) << result.out.substr(0, 3000);
}

std::string Header() { return CrLf({"-", "Total:", "files"}); }

// Seventy components of one letter: a full name of more than 128 characters.
std::string LongName() {
  std::string name = "a";
  for (int i = 1; i < 70; ++i) name += "\\a";
  return name;
}

TEST(FaultInput, NulAndCtrlZBytesInTheListFile) {
  using P = std::pair<int, int>;
  const struct {
    const char* why;
    std::string list;
    std::optional<P> error;
    std::vector<std::string> section;
  } cases[] = {
      {.why = "NUL bytes vanish from every field",
       .list = Header() + "A\0:\r\nA\0\r\n\0files\r\n"s,
       .error = std::nullopt,
       .section = {"A: 2 files", "Total: 2 files"}},
      {.why = "a NUL byte cannot hide a redirection",
       .list = Header() + "A:\r\nA \0>VICTIM\r\nfiles\r\n"s,
       .error = P{64, 56},
       .section = {}},
      {.why = "Ctrl-Z in the header",
       .list = "-\r\nTot\x1a"
               "al:\r\nfiles\r\n"s,
       .error = P{62, 23},
       .section = {}},
      {.why = "Ctrl-Z inside a record",
       .list = Header() + "A:\r\nA\x1a\r\nfiles\r\n",
       .error = P{62, 55},
       .section = {}},
      {.why = "Ctrl-Z right after the last record is the editor's end mark",
       .list = Header() + "A:\r\nA\r\nfiles\r\n\x1a"
                          "B:\r\nB\r\n",
       .error = std::nullopt,
       .section = {"A: 2 files", "Total: 2 files"}},
      {.why = "Ctrl-Z as the first byte",
       .list = std::string("\x1a").append(Header()),
       .error = P{62, 21},
       .section = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    const auto result = site.Run(c.list);
    ExpectRunEndedProperly(result);
    EXPECT_EQ(faults::ErrorShown(result.out), c.error) << result.out.substr(0, 2000);
    if (c.error) {
      EXPECT_EQ(site.Page(), kPage);
    } else {
      EXPECT_EQ(ListSection(site.Page()), c.section);
    }
    site.ExpectNothingElseWritten();
  }
}

TEST(FaultInput, NulAndCtrlZBytesInThePage) {
  using P = std::pair<int, int>;
  const std::string list = Header() + CrLf({"A:", "A", "files"});
  const std::vector<std::string> newList = {"A: 2 files", "Total: 2 files"};
  const struct {
    const char* why;
    std::string page;
    std::optional<P> error;
    std::string result;
  } cases[] = {
      {.why = "NUL bytes on the page's own lines are copied",
       .page = "<P>\0a\0\r\n<!--#LIST -->\r\nold\0\r\n<!--#ENDLIST -->\r\n\0\0\r\n"s,
       .error = std::nullopt,
       .result =
           "<P>\0a\0\r\n<!--#LIST -->\r\nA: 2 files\r\nTotal: 2 files\r\n<!--#ENDLIST -->\r\n\0\0\r\n"s},
      {.why = "a NUL byte inside the start marker makes it no marker",
       .page = "<!--#LI\0ST -->\r\n<!--#ENDLIST -->\r\nz\r\n"s,
       .error = P{62, 80},
       .result = ""},
      {.why = "Ctrl-Z before the start marker",
       .page = "a\x1a\r\n<!--#LIST -->\r\n<!--#ENDLIST -->\r\nz\r\n",
       .error = P{62, 80},
       .result = ""},
      {.why = "Ctrl-Z inside the old list",
       .page = "<!--#LIST -->\r\nold\x1a\r\n<!--#ENDLIST -->\r\nz\r\n",
       .error = P{62, 101},
       .result = ""},
      {.why = "Ctrl-Z right after the end marker",
       .page = "<!--#LIST -->\r\n<!--#ENDLIST -->\r\n\x1az\r\n",
       .error = P{62, 110},
       .result = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    const auto result = site.Run(list, c.page);
    ExpectRunEndedProperly(result);
    EXPECT_EQ(faults::ErrorShown(result.out), c.error) << result.out.substr(0, 2000);
    EXPECT_EQ(site.Page(), c.error ? c.page : c.result);
    site.ExpectNothingElseWritten();
  }
}

TEST(FaultInput, FieldsAndLinesPastEveryLimit) {
  using P = std::pair<int, int>;
  const std::string longest(32766, 'x');
  const std::string tooLong(32767, 'x');
  const std::string record = CrLf({"A:", "A", "files"});
  const struct {
    const char* why;
    std::string list;
    P error;
  } cases[] = {
      {.why = "the reserved field",
       .list = CrLf({tooLong, "Total:", "files"}) + record,
       .error = {5, 21}},
      {.why = "the total's lead text",
       .list = CrLf({"-", tooLong, "files"}) + record,
       .error = {5, 22}},
      {.why = "a record's lead text",
       .list = Header() + CrLf({tooLong, "A", "files"}),
       .error = {5, 55}},
      {.why = "a quoted field, its quote counted",
       .list = Header() + CrLf({"\"" + longest, "A", "files"}),
       .error = {5, 55}},
      {.why = "a line of a megabyte without a comma",
       .list = Header() + CrLf({std::string(1 << 20, 'y'), "A", "files"}),
       .error = {5, 55}},
      // The longest field is read, but its list line is one text too long.
      {.why = "a list line longer than a text",
       .list = Header() + CrLf({longest, "A", "files"}),
       .error = {5, 94}},
      {.why = "a total line longer than a text",
       .list = CrLf({"-", longest, "files"}) + record,
       .error = {5, 96}},
      {.why = "a listing command longer than the interpreter takes",
       .list = Header() + CrLf({"A:", std::string(108, 'A'), "files"}),
       .error = {5, 56}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    const auto result = site.Run(c.list);
    ExpectRunEndedProperly(result);
    EXPECT_EQ(faults::ErrorShown(result.out), c.error) << result.out.substr(0, 2000);
    EXPECT_EQ(site.Page(), kPage);
  }
}

TEST(FaultInput, AMegabyteLineOfThePageIsCopiedUnchanged) {
  std::string big(1 << 20, 'm');
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = ',';  // commas, quotes, blanks
  for (std::size_t i = 500; i < big.size(); i += 1999) big[i] = '"';
  for (std::size_t i = 700; i < big.size(); i += 2999) big[i] = ' ';
  Site site;
  const std::string page = CrLf({big, faults::kStartMarker, big, faults::kEndMarker, big});
  const auto result = site.Run(Header() + CrLf({"A:", "A", "files"}), page);
  ExpectRunEndedProperly(result);
  ASSERT_FALSE(faults::ErrorShown(result.out)) << result.out.substr(0, 2000);
  EXPECT_TRUE(site.Page() == CrLf({big, faults::kStartMarker, "A: 2 files", "Total: 2 files",
                                   faults::kEndMarker, big}))
      << "the page's own lines are not copied unchanged";
}

TEST(FaultInput, RandomGarbageAsTheListFileAndThePage) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  auto garbage = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(byte(random));
    return bytes;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Site site;
    std::string list, page;
    switch (round % 3) {
      case 0:  // everything garbage
        list = garbage(2048);
        page = garbage(4096);
        break;
      case 1:  // a good header, garbage records, a good page
        list = Header() + garbage(1024);
        page = kPage;
        break;
      case 2:  // a good list file, a page of garbage around the markers
        list = Header() + CrLf({"A:", "A", "files"});
        page = garbage(3000) + "\r\n<!--#LIST -->\r\n" + garbage(500) + "\r\n<!--#ENDLIST -->\r\n" +
               garbage(3000);
        break;
    }
    const auto result = site.Run(list, page);
    ExpectRunEndedProperly(result);
    if (faults::ErrorShown(result.out)) {
      EXPECT_EQ(site.Page(), page) << "a failed run changed the page";
    } else {
      const std::string now = site.Page();
      EXPECT_NE(now.find("\r\n<!--#LIST -->\r\n"), std::string::npos);
      EXPECT_NE(now.find("\r\n<!--#ENDLIST -->\r\n"), std::string::npos);
      EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
    }
    site.ExpectNothingElseWritten();
  }
}

TEST(FaultInput, ArgumentsWithCharactersNoDosNameMayHold) {
  std::vector<std::string> forbidden;
  for (const char c : std::string("\"+,:;<=>[]|*?")) forbidden.push_back(std::string(1, c));
  for (int c = 1; c < 0x20; ++c) {
    if (c != '\r') forbidden.push_back(std::string(1, static_cast<char>(c)));
  }
  for (const auto& c : forbidden) {
    SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(c[0])));
    Site site;
    const auto result = site.Run(Header() + CrLf({"A:", "A", "files"}), kPage, {"in" + c + "dex"});
    ExpectRunEndedProperly(result);
    EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(64, 20));
    EXPECT_EQ(site.Page(), kPage);
  }
  using P = std::pair<int, int>;
  const struct {
    std::vector<std::string> args;
    P error;
  } words[] = {
      {.args = {"in\rdex"}, .error = {53, 20}},  // the command tail ends at the CR: IN.DAT
      // "IN DEX.DAT": a blank is a character of the name
      {.args = {"in", "dex"}, .error = {53, 20}},
      {.args = {"index."}, .error = {64, 20}},     // a second dot
      {.args = {"indexfile"}, .error = {64, 20}},  // nine characters before the dot
      // above the root
      {.args = {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x"}, .error = {64, 20}},
      {.args = {"b:index"}, .error = {68, 20}},   // a drive that does not exist
      {.args = {LongName()}, .error = {64, 20}},  // more than 128 characters
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.args[0]);
    Site site;
    const auto result = site.Run(Header() + CrLf({"A:", "A", "files"}), kPage, w.args);
    ExpectRunEndedProperly(result);
    EXPECT_EQ(faults::ErrorShown(result.out), w.error);
    EXPECT_EQ(site.Page(), kPage);
  }
}

TEST(FaultInput, ListingPathsThatTryToWriteDeleteOrRunAnything) {
  using P = std::pair<int, int>;
  constexpr P kRefused{64, 56};
  const struct {
    const char* path;
    std::optional<P> error;  // none: the run finishes with `count`
    int count;
  } cases[] = {
      {.path = "A >VICTIM", .error = kRefused},
      {.path = "A >>VICTIM", .error = kRefused},
      {.path = "A >>..\\INDEX.HTM", .error = kRefused},
      {.path = "A | del *.*", .error = kRefused},
      {.path = "A <INDEX.DAT", .error = kRefused},
      {.path = "A\" >VICTIM\"", .error = kRefused},
      {.path = "A & del *.*", .error = kRefused},
      {.path = "A && erase VICTIM", .error = kRefused},
      {.path = "A ^>VICTIM", .error = kRefused},
      {.path = "A >", .error = kRefused},
      {.path = "A \"", .error = kRefused},
      {.path = "%COMSPEC%", .error = kRefused},
      // No interpreter reads these as syntax: they are names to DIR.
      {.path = "A ; del VICTIM", .error = std::nullopt, .count = 0},
      {.path = "$(touch PWNED)", .error = std::nullopt, .count = 0},
      {.path = "`touch PWNED`", .error = std::nullopt, .count = 0},
      {.path = "\"A\"", .error = std::nullopt, .count = 2},
      {.path = "A", .error = std::nullopt, .count = 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Site site;
    const auto result = site.Run(Header() + CrLf({"X:", c.path, "files"}));
    ExpectRunEndedProperly(result);
    if (c.error) {
      EXPECT_EQ(faults::ErrorShown(result.out), c.error);
      EXPECT_EQ(site.Page(), kPage);
      EXPECT_FALSE(Exists(site.dir / "spit.dog")) << "the path was listed";
    } else {
      EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out.substr(0, 2000);
      EXPECT_EQ(ListSection(site.Page()),
                (std::vector<std::string>{faults::CountLine("X:", c.count, "files"),
                                          faults::CountLine("Total:", c.count, "files")}));
    }
    site.ExpectNothingElseWritten();
  }
}

TEST(FaultInput, QuotedLineEndsAndPathsThatClimbOut) {
  const struct {
    const char* why;
    std::string field;  // as it stands in the list file
    int count;          // -1: refused, 64 at step 56
  } cases[] = {
      // A line end would end the command before the listing's own
      // redirection, and an interpreter might read the rest as a command.
      {.why = "CR LF inside a quoted field", .field = "\"A\r\nB\"", .count = -1},
      {.why = "an LF alone inside a quoted field", .field = "\"A\nB\"", .count = -1},
      {.why = "three levels up is the temporary directory itself",
       .field = "..\\..\\..\\",
       .count = 1},
      {.why = "above the root is nothing",
       .field = "..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\",
       .count = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir top;
    // The run works three levels down, where A is.
    const std::string cwd = top / "L1/L2/L3";
    MakeDirectory(cwd + "/A");
    WriteFile(cwd + "/A/one", "");
    WriteFile(cwd + "/A/two", "");
    WriteFile(cwd + "/VICTIM", "keep me\r\n");
    WriteFile(cwd + "/INDEX.DAT", Header() + "X:\r\n" + c.field + "\r\nfiles\r\n");
    WriteFile(cwd + "/INDEX.HTM", kPage);
    const auto result = faults::RunTallyup(cwd, {"index"}, {.timeoutSeconds = 30});
    ExpectRunEndedProperly(result);
    if (c.count < 0) {
      EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(64, 56));
      EXPECT_EQ(ReadFile(cwd + "/INDEX.HTM"), kPage);
    } else {
      EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out.substr(0, 2000);
      EXPECT_EQ(ListSection(ReadFile(cwd + "/INDEX.HTM")),
                (std::vector<std::string>{faults::CountLine("X:", c.count, "files"),
                                          faults::CountLine("Total:", c.count, "files")}));
    }
    EXPECT_EQ(ReadFile(cwd + "/VICTIM"), "keep me\r\n");
    EXPECT_EQ(ListNames(top.path()), std::vector<std::string>{"L1"});
  }
}

}  // namespace
