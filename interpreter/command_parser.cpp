#include "interpreter/command_parser.h"

#include "dos/names.h"
#include "interpreter/messages.h"

namespace tallycmd {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

size_t SkipBlanks(View text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Reads one word starting at `at` (not a blank); an unclosed quote runs to
// the end of the text.
Word ReadWord(View text, size_t at) {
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
  size_t count = 0;     // runs of '>'; ">>>" counts as two
  size_t position = 0;  // of the first run
  size_t length = 0;    // of the first run
};

OutputOperators FindOutputOperators(View text) {
  OutputOperators found;
  for (size_t at = 0; at < text.size();) {
    if (text[at] != '>') {
      ++at;
      continue;
    }
    size_t run = at;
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

ParsedLine Refused(Message message) {
  ParsedLine parsed;
  parsed.refusal = message;
  return parsed;
}

}  // namespace

List<Word> SplitWords(View text) {
  List<Word> words;
  for (size_t at = SkipBlanks(text, 0); at < text.size(); at = SkipBlanks(text, at)) {
    words.push_back(ReadWord(text, at));
    at = words.back().end;
  }
  return words;
}

Command SplitCommand(View text) {
  const size_t start = SkipBlanks(text, 0);
  size_t end = start;
  while (end < text.size() && IsNameCharacter(text[end])) ++end;
  // A line that begins with no letter or digit names no command; its first
  // word stands as the name so that the message can be given.
  if (end == start && start < text.size()) end = ReadWord(text, start).end;
  Command command;
  command.name = text.substr(start, end - start);
  command.tail = text.substr(end);
  command.arguments = SplitWords(command.tail);
  return command;
}

ParsedLine ParseCommandLine(View text) {
  if (text.find('|') != View::npos) return Refused(Message::kRefusedPipe);
  if (text.find('<') != View::npos) return Refused(Message::kRefusedInput);
  const OutputOperators operators = FindOutputOperators(text);
  if (operators.count > 1) return Refused(Message::kRefusedSecondOutput);

  const View line = text.substr(0, text.find('\r'));
  ParsedLine parsed;
  Text rest(line);
  if (operators.count == 1 && operators.position < line.size()) {
    const size_t targetStart = SkipBlanks(line, operators.position + operators.length);
    if (targetStart == line.size()) return Refused(Message::kRefusedNoTarget);
    const Word target = ReadWord(line, targetStart);
    if (target.text.empty()) return Refused(Message::kRefusedNoTarget);
    Redirection& redirection = parsed.line.redirection;
    redirection.kind = operators.length == 2 ? RedirectionKind::kAppend : RedirectionKind::kWrite;
    redirection.target = target.text;
    // What stood on either side of the redirection stays apart.
    const View before = line.substr(0, operators.position);
    const View after = line.substr(target.end);
    rest = before;
    if (!before.empty() && !after.empty() && !IsBlank(before.back()) && !IsBlank(after.front()))
      rest += ' ';
    rest += after;
  }
  parsed.line.command = SplitCommand(rest);
  return parsed;
}

bool ParseConditional(View tail, Conditional& conditional) {
  const List<Word> words = SplitWords(tail);
  Conditional parsed;
  size_t next = 0;
  if (next < words.size() && !words[next].quoted && host::EqualFolded(words[next].text, "NOT")) {
    parsed.negated = true;
    ++next;
  }
  if (next >= words.size() || words[next].quoted || !host::EqualFolded(words[next].text, "EXIST")) {
    return false;
  }
  ++next;
  if (next >= words.size()) return false;
  parsed.name = words[next].text;
  parsed.command = SplitCommand(tail.substr(words[next].end));
  if (parsed.command.name.empty()) return false;
  conditional = lean::Move(parsed);
  return true;
}

}  // namespace tallycmd
