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
      {"the delete command", "if exist spit.dog del spit.dog",
       "if [exist] [spit.dog] [del] [spit.dog]"},
      {"the listing command: switch glued to the name", "dir/b files >>spit.dog",
       "dir [/b] [files] >>spit.dog"},
      {"the separator command", "echo --- >>spit.dog", "echo [---] >>spit.dog"},
      {"an empty listing path leaves two blanks", "dir/b  >>spit.dog", "dir [/b] >>spit.dog"},
      {"switches glued to each other", "DiR/B/S", "DiR [/B/S]"},
      {"switches separate, in any case", "dir /B /s x", "dir [/B] [/s] [x]"},
      {"a redirection glued to the word before", "dir /b files>>spit.dog",
       "dir [/b] [files] >>spit.dog"},
      {"a target separated from its operator", "dir /b files >> spit.dog",
       "dir [/b] [files] >>spit.dog"},
      {"a redirection first on the line", ">>spit.dog dir/b files", "dir [/b] [files] >>spit.dog"},
      {"a redirection in the middle", "dir >out /b files", "dir [/b] [files] >out"},
      {"a single > writes", "echo x>out", "echo [x] >out"},
      {"tabs separate words", "dir\t/b\tfiles", "dir [/b] [files]"},
      {"quotes group blanks and go", "dir/b ./\"My Files\" >>spit.dog",
       "dir [/b] [./My Files] >>spit.dog"},
      {"an unclosed quote runs to the end", "dir \"My Files", "dir [My Files]"},
      {"a quoted target", "echo x >\"my out\"", "echo [x] >my out"},
      {"host paths are words, not switches", "dir/b /srv/files", "dir [/b] [/srv/files]"},
      {"the command ends at its CR", "echo hi\rdel *.*", "echo [hi]"},
      {"a redirection behind the CR is not the command's", "dir files\r>elsewhere", "dir [files]"},
      {"an empty line", "", ""},
      {"blanks only", "   ", ""},
      {"no name: the first word stands for one", "@echo x", "@echo [x]"},
      // The safety rule: a listing path pasted into a command must not make
      // it write, truncate or delete anything else.
      {"a listing path adding an output", "dir/b x >victim >>spit.dog", second},
      {"a listing path naming the page as output", "dir/b x >>..\\page.htm >>spit.dog", second},
      {"three '>' are two redirections", "dir >>>spit.dog", second},
      {"quotes do not hide a redirection", "dir/b \"x >victim\" >>spit.dog", second},
      {"a CR does not hide an earlier redirection", "dir/b >victim\r >>spit.dog", second},
      {"a pipe anywhere", "dir/b x | del *.* >>spit.dog",
       "refused: " + std::string(TextOf(Message::kRefusedPipe))},
      {"a pipe inside quotes", "dir \"a|b\"",
       "refused: " + std::string(TextOf(Message::kRefusedPipe))},
      {"input redirection", "dir/b x < y >>spit.dog",
       "refused: " + std::string(TextOf(Message::kRefusedInput))},
      {"a pipe behind the CR", "echo x\r| del *.*",
       "refused: " + std::string(TextOf(Message::kRefusedPipe))},
      {"an operator without a target", "dir >",
       "refused: " + std::string(TextOf(Message::kRefusedNoTarget))},
      {"blanks are no target", "dir >>   ",
       "refused: " + std::string(TextOf(Message::kRefusedNoTarget))},
      {"empty quotes are no target", "dir >\"\"",
       "refused: " + std::string(TextOf(Message::kRefusedNoTarget))},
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
      {"the delete command", " exist spit.dog del spit.dog",
       Conditional{false, "spit.dog", command(" del spit.dog")}},
      {"NOT, in any case", " Not EXIST \"my file\" echo made",
       Conditional{true, "my file", command(" echo made")}},
      {"IF inside IF", " exist a if not exist b echo c",
       Conditional{false, "a", command(" if not exist b echo c")}},
      {"no command", " exist spit.dog", std::nullopt},
      {"no name", " not exist", std::nullopt},
      {"not EXIST", " errorlevel 1 echo x", std::nullopt},
      {"a quoted keyword is a name", " \"exist\" a echo x", std::nullopt},
      {"nothing", "", std::nullopt},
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
