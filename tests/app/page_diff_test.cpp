#include <gtest/gtest.h>

#include <random>

#include "app/phases/phases.h"
#include "tests/tools/test_tools.h"

namespace app {
namespace {

using test_tools::ShellQuote;
using test_tools::TempDir;
using test_tools::WriteFile;

// What GNU diff -u writes for the same two texts, and what patch makes of
// `diff` applied to `before`.
std::string DiffUtilsOutput(const std::string& before, const std::string& after) {
  TempDir dir;
  WriteFile(dir / "a", before);
  WriteFile(dir / "b", after);
  const auto result = test_tools::Run({"/bin/sh", "-c",
                                       "diff -u --label a/INDEX.HTM --label b/INDEX.HTM " +
                                           ShellQuote(dir / "a") + " " + ShellQuote(dir / "b")});
  return result.out;
}

std::string Patched(const std::string& before, const std::string& diff) {
  TempDir dir;
  WriteFile(dir / "page", before);
  WriteFile(dir / "diff", diff);
  const auto result = test_tools::Run(
      {"/bin/sh", "-c",
       "patch --quiet --batch " + ShellQuote(dir / "page") + " < " + ShellQuote(dir / "diff")});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err << diff;
  return test_tools::ReadFile(dir / "page");
}

std::string Diff(const std::string& before, const std::string& after) {
  return UnifiedDiff(before, after, "a/INDEX.HTM", "b/INDEX.HTM");
}

// Byte for byte what diff -u writes, wherever the lines leave no choice of
// which to match.
TEST(UnifiedDiff, AsDiffWritesIt) {
  const std::string page =
      "<HTML>\r\n<!--#LIST -->\r\nA: 3 files\r\nTotal: 3 files\r\n"
      "<!--#ENDLIST -->\r\n</HTML>\r\n";
  const struct {
    std::string before;
    std::string after;
    const char* why;
  } cases[] = {
      {.before = page, .after = page, .why = "the same: nothing"},
      {.before = page,
       .after = "<HTML>\r\n<!--#LIST -->\r\nA: 4 files\r\nTotal: 4 files\r\n<!--#ENDLIST -->\r\n"
                "</HTML>\r\n",
       .why = "a count changed, CR LF lines"},
      {.before = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
       .after = "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
       .why = "context cut at three lines"},
      {.before = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n",
       .after = "one\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\nsixteen\n",
       .why = "two hunks"},
      {.before = "1\n2\n3\n4\n5\n6\n7\n8\n",
       .after = "one\n2\n3\n4\n5\n6\n7\neight\n",
       .why = "six lines between: one hunk"},
      {.before = "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       .after = "one\n2\n3\n4\n5\n6\n7\n8\nnine\n",
       .why = "seven lines between: two hunks"},
      {.before = "a\nb\n", .after = "a\nb", .why = "the last line end taken away"},
      {.before = "a\nb", .after = "a\nb\n", .why = "a last line end added"},
      {.before = "a\nb", .after = "a\nc", .why = "both without"},
      {.before = "", .after = "a\n", .why = "from nothing"},
      {.before = "a\n", .after = "", .why = "to nothing"},
      {.before = "a\nb\nc\n", .after = "a\nx\ny\nc\n", .why = "one line for two"},
      {.before = "a\nb\nc\nd\n", .after = "a\nd\n", .why = "two lines gone"},
      {.before = "head\r\nold\r\nold 2\r\ntail",
       .after = "head\r\nnew\r\ntail",
       .why = "a last line without its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Diff(c.before, c.after), DiffUtilsOutput(c.before, c.after));
  }
}

// Whatever the lines, patch makes the new text of the old one with the diff.
TEST(UnifiedDiff, PatchMakesTheNewTextOfTheOld) {
  std::mt19937 random(27);
  const std::string pieces[] = {"a\n", "b\n", "c\n", "a\r\n", "\n", "x"};
  auto text = [&] {
    std::string t;
    const int lines = static_cast<int>(random() % 14);
    for (int i = 0; i < lines; ++i) t += pieces[random() % 5];
    if (random() % 3 == 0) t += pieces[5];
    return t;
  };
  for (int trial = 0; trial < 150; ++trial) {
    const std::string before = text();
    const std::string after = text();
    SCOPED_TRACE(testing::PrintToString(before) + " -> " + testing::PrintToString(after));
    const std::string diff = Diff(before, after);
    if (before == after) {
      EXPECT_EQ(diff, "");
      continue;
    }
    EXPECT_EQ(Patched(before, diff), after);
  }
}

// Between the shared start and end, a change of too many lines to weigh is
// given whole, and still applies.
TEST(UnifiedDiff, AChangeTooLargeToWeighIsGivenWhole) {
  std::string before = "head\n", after = "head\n";
  for (int i = 0; i < 2100; ++i) {
    before += "old " + std::to_string(i) + "\n";
    after += "new " + std::to_string(i) + "\n";
    if (i % 2 == 0) after += "old " + std::to_string(i) + "\n";
  }
  before += "tail\n";
  after += "tail\n";
  const std::string diff = Diff(before, after);
  EXPECT_EQ(diff.find("\n old "), std::string::npos) << "no old line kept as context";
  EXPECT_EQ(Patched(before, diff), after);
}

}  // namespace
}  // namespace app
