#include "interpreter/command_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "interpreter/messages.h"

namespace tallycmd {
namespace {

// The parse as one line of text: the name, each argument in brackets, the
// redirection; or the refusal.
std::string Summary(std::string_view text) {
  const ParsedLine parsed = ParseCommandLine(text);
  if (parsed.refused()) return "refused: " + std::string(TextOf(parsed.refusal));
  const CommandLine& line = parsed.line;
  std::string summary = line.command.name;
  for (const Word& word : line.command.arguments) summary += " [" + std::string(word.text) + "]";
  const std::string target = line.redirection.target;
  if (line.redirection.kind == RedirectionKind::kWrite) summary += " >" + target;
  if (line.redirection.kind == RedirectionKind::kAppend) summary += " >>" + target;
  return summary;
}

TEST(CommandParser, TurnsLinesIntoCommandsArgumentsAndRedirection) {
  struct Case {
    const char* why;
    std::string text;
    std::string expected;
  };
  const std::string second = "refused: " + std::string(TextOf(Message::kRefusedSecondOutput));
  const Case cases[] = {
      {.why = "the delete command",
       .text = "if exist spit.dog del spit.dog",
       .expected = "if [exist] [spit.dog] [del] [spit.dog]"},
      {.why = "the listing command: switch glued to the name",
       .text = "dir/b files >>spit.dog",
       .expected = "dir [/b] [files] >>spit.dog"},
      {.why = "the separator command",
       .text = "echo --- >>spit.dog",
       .expected = "echo [---] >>spit.dog"},
      {.why = "an empty listing path leaves two blanks",
       .text = "dir/b  >>spit.dog",
       .expected = "dir [/b] >>spit.dog"},
      {.why = "switches glued to each other", .text = "DiR/B/S", .expected = "DiR [/B/S]"},
      {.why = "switches separate, in any case",
       .text = "dir /B /s x",
       .expected = "dir [/B] [/s] [x]"},
      {.why = "a redirection glued to the word before",
       .text = "dir /b files>>spit.dog",
       .expected = "dir [/b] [files] >>spit.dog"},
      {.why = "a target separated from its operator",
       .text = "dir /b files >> spit.dog",
       .expected = "dir [/b] [files] >>spit.dog"},
      {.why = "a redirection first on the line",
       .text = ">>spit.dog dir/b files",
       .expected = "dir [/b] [files] >>spit.dog"},
      {.why = "a redirection in the middle",
       .text = "dir >out /b files",
       .expected = "dir [/b] [files] >out"},
      {.why = "a single > writes", .text = "echo x>out", .expected = "echo [x] >out"},
      {.why = "tabs separate words", .text = "dir\t/b\tfiles", .expected = "dir [/b] [files]"},
      {.why = "quotes group blanks and go",
       .text = "dir/b ./\"My Files\" >>spit.dog",
       .expected = "dir [/b] [./My Files] >>spit.dog"},
      {.why = "an unclosed quote runs to the end",
       .text = "dir \"My Files",
       .expected = "dir [My Files]"},
      {.why = "a quoted target", .text = "echo x >\"my out\"", .expected = "echo [x] >my out"},
      {.why = "host paths are words, not switches",
       .text = "dir/b /srv/files",
       .expected = "dir [/b] [/srv/files]"},
      {.why = "the command ends at its CR", .text = "echo hi\rdel *.*", .expected = "echo [hi]"},
      {.why = "a redirection behind the CR is not the command's",
       .text = "dir files\r>elsewhere",
       .expected = "dir [files]"},
      {.why = "an empty line", .text = "", .expected = ""},
      {.why = "blanks only", .text = "   ", .expected = ""},
      {.why = "no name: the first word stands for one", .text = "@echo x", .expected = "@echo [x]"},
      // The safety rule: a listing path pasted into a command must not make
      // it write, truncate or delete anything else.
      {.why = "a listing path adding an output",
       .text = "dir/b x >victim >>spit.dog",
       .expected = second},
      {.why = "a listing path naming the page as output",
       .text = "dir/b x >>..\\page.htm >>spit.dog",
       .expected = second},
      {.why = "three '>' are two redirections", .text = "dir >>>spit.dog", .expected = second},
      {.why = "quotes do not hide a redirection",
       .text = "dir/b \"x >victim\" >>spit.dog",
       .expected = second},
      {.why = "a CR does not hide an earlier redirection",
       .text = "dir/b >victim\r >>spit.dog",
       .expected = second},
      {.why = "a pipe anywhere",
       .text = "dir/b x | del *.* >>spit.dog",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedPipe))},
      {.why = "a pipe inside quotes",
       .text = "dir \"a|b\"",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedPipe))},
      {.why = "input redirection",
       .text = "dir/b x < y >>spit.dog",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedInput))},
      {.why = "a pipe behind the CR",
       .text = "echo x\r| del *.*",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedPipe))},
      {.why = "an operator without a target",
       .text = "dir >",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedNoTarget))},
      {.why = "blanks are no target",
       .text = "dir >>   ",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedNoTarget))},
      {.why = "empty quotes are no target",
       .text = "dir >\"\"",
       .expected = "refused: " + std::string(TextOf(Message::kRefusedNoTarget))},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(c.text), c.expected) << c.why;
}

TEST(CommandParser, KeepsTheRawTailForEcho) {
  const ParsedLine parsed = ParseCommandLine("echo  two  blanks >>out trailing");
  const Command& command = parsed.line.command;
  EXPECT_EQ(std::string(command.name), "echo");
  // The blank before the redirection and the one after its target both stay.
  EXPECT_EQ(std::string(command.tail), "  two  blanks  trailing");
}

TEST(CommandParser, MarksQuotedWords) {
  const List<Word> words = SplitWords(" /b \"/s\" a\"b c\"d");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_FALSE(words[0].quoted);
  EXPECT_TRUE(words[1].quoted);
  EXPECT_EQ(std::string(words[1].text), "/s");
  EXPECT_EQ(std::string(words[2].text), "ab cd");
  EXPECT_EQ(words[2].end, 16u);
}

TEST(CommandParser, ParsesIfExistWithItsCommand) {
  struct Case {
    const char* why;
    std::string tail;
    std::optional<Conditional> expected;
  };
  const auto command = [](std::string_view text) { return SplitCommand(text); };
  const Case cases[] = {
      {.why = "the delete command",
       .tail = " exist spit.dog del spit.dog",
       .expected = Conditional{false, "spit.dog", command(" del spit.dog")}},
      {.why = "NOT, in any case",
       .tail = " Not EXIST \"my file\" echo made",
       .expected = Conditional{true, "my file", command(" echo made")}},
      {.why = "IF inside IF",
       .tail = " exist a if not exist b echo c",
       .expected = Conditional{false, "a", command(" if not exist b echo c")}},
      {.why = "no command", .tail = " exist spit.dog", .expected = std::nullopt},
      {.why = "no name", .tail = " not exist", .expected = std::nullopt},
      {.why = "not EXIST", .tail = " errorlevel 1 echo x", .expected = std::nullopt},
      {.why = "a quoted keyword is a name",
       .tail = " \"exist\" a echo x",
       .expected = std::nullopt},
      {.why = "nothing", .tail = "", .expected = std::nullopt},
  };
  for (const Case& c : cases) {
    Conditional parsed;
    const bool matched = ParseConditional(c.tail, parsed);
    EXPECT_EQ(matched, c.expected.has_value()) << c.why;
    if (matched && c.expected) {
      EXPECT_TRUE(parsed == *c.expected) << c.why;
    }
  }
}

}  // namespace
}  // namespace tallycmd
