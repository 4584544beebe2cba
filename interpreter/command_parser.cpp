#include "interpreter/command_parser.h"

#include "interpreter/messages.h"
#include "support/dos/common/host_names.h"

namespace tallycmd {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Reads one word starting at `at` (not a blank); an unclosed quote runs to
// the end of the text.
Word ReadWord(std::string_view text, std::size_t at) {
  Word word;
  bool inQuotes = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      inQuotes = !inQuotes;
      word.quoted = true;
    } else if (IsBlank(c) && !inQuotes) {
      break;
    } else {
      word.text += c;
    }
  }
  word.end = at;
  return word;
}

struct OutputOperators {
  std::size_t count = 0;     // runs of '>'; ">>>" counts as two
  std::size_t position = 0;  // of the first run
  std::size_t length = 0;    // of the first run
};

OutputOperators FindOutputOperators(std::string_view text) {
  OutputOperators found;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '>') {
      ++at;
      continue;
    }
    std::size_t run = at;
    while (run < text.size() && text[run] == '>') ++run;
    if (found.count == 0) {
      found.position = at;
      found.length = run - at;
    }
    found.count += (run - at + 1) / 2;
    at = run;
  }
  return found;
}

}  // namespace

std::vector<Word> SplitWords(std::string_view text) {
  std::vector<Word> words;
  for (std::size_t at = SkipBlanks(text, 0); at < text.size(); at = SkipBlanks(text, at)) {
    words.push_back(ReadWord(text, at));
    at = words.back().end;
  }
  return words;
}

Command SplitCommand(std::string_view text) {
  const std::size_t start = SkipBlanks(text, 0);
  std::size_t end = start;
  while (end < text.size() && IsNameCharacter(text[end])) ++end;
  // A line that begins with no letter or digit names no command; its first
  // word stands as the name so that the message can be given.
  if (end == start && start < text.size()) end = ReadWord(text, start).end;
  Command command;
  command.name = std::string(text.substr(start, end - start));
  command.tail = std::string(text.substr(end));
  command.arguments = SplitWords(command.tail);
  return command;
}

std::variant<CommandLine, Refusal> ParseCommandLine(std::string_view text) {
  if (text.find('|') != std::string_view::npos) return Refusal{std::string(kRefusedPipe)};
  if (text.find('<') != std::string_view::npos) return Refusal{std::string(kRefusedInput)};
  const OutputOperators operators = FindOutputOperators(text);
  if (operators.count > 1) return Refusal{std::string(kRefusedSecondOutput)};

  const std::string_view line = text.substr(0, text.find('\r'));
  CommandLine result;
  std::string rest(line);
  if (operators.count == 1 && operators.position < line.size()) {
    const std::size_t targetStart = SkipBlanks(line, operators.position + operators.length);
    if (targetStart == line.size()) return Refusal{std::string(kRefusedNoTarget)};
    const Word target = ReadWord(line, targetStart);
    if (target.text.empty()) return Refusal{std::string(kRefusedNoTarget)};
    result.redirection.kind =
        operators.length == 2 ? RedirectionKind::kAppend : RedirectionKind::kWrite;
    result.redirection.target = target.text;
    // What stood on either side of the redirection stays apart.
    std::string_view before = line.substr(0, operators.position);
    std::string_view after = line.substr(target.end);
    rest = std::string(before);
    if (!before.empty() && !after.empty() && !IsBlank(before.back()) && !IsBlank(after.front()))
      rest += ' ';
    rest += after;
  }
  result.command = SplitCommand(rest);
  return result;
}

std::optional<Conditional> ParseConditional(std::string_view tail) {
  const std::vector<Word> words = SplitWords(tail);
  Conditional conditional;
  std::size_t next = 0;
  if (next < words.size() && !words[next].quoted && dos::EqualFolded(words[next].text, "NOT")) {
    conditional.negated = true;
    ++next;
  }
  if (next >= words.size() || words[next].quoted || !dos::EqualFolded(words[next].text, "EXIST")) {
    return std::nullopt;
  }
  ++next;
  if (next >= words.size()) return std::nullopt;
  conditional.name = words[next].text;
  conditional.command = SplitCommand(tail.substr(words[next].end));
  if (conditional.command.name.empty()) return std::nullopt;
  return conditional;
}

}  // namespace tallycmd
