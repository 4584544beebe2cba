#include <string_view>

#include "support/dos/command_tail.h"
#include "support/dos/common/command_line.h"

namespace dos {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One word of the command line from `at` on, as the C library reads it: a
// double quote opens or closes a quoted part (its blanks belong to the
// word), two inside one stand for one; backslashes are themselves except
// before a double quote, where each pair is one backslash and an odd one
// makes the quote a character of the word. Gives where the word ends.
std::size_t ReadWord(std::string_view line, std::size_t at, std::string& word) {
  bool quoted = false;
  while (at < line.size() && (quoted || !IsBlank(line[at]))) {
    if (line[at] == '\\') {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
          ++at;
        }
      } else {
        word.append(backslashes, '\\');
      }
    } else if (line[at] == '"') {
      if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        word += '"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    } else {
      word += line[at++];
    }
  }
  return at;
}

std::size_t SkipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

std::string TypedLine() {
  lean::Text typed;
  host::CommandLineAsTyped(typed);
  return std::string(typed);
}

}  // namespace

std::vector<std::string> CommandWords(int, const char* const[]) {
  const std::string line = TypedLine();
  std::vector<std::string> words;
  for (std::size_t at = SkipBlanks(line, 0); at < line.size(); at = SkipBlanks(line, at)) {
    std::string word;
    at = ReadWord(line, at, word);
    words.push_back(std::move(word));
  }
  return words;
}

// Windows hands a program its command line as one text, the way DOS does:
// it is taken as it stands, not re-joined from the C library's arguments,
// so that quotes and runs of blanks stay where they were typed.
std::string CommandTail(int, const char* const[], std::size_t skippedWords) {
  const std::string line = TypedLine();
  std::size_t at = 0;
  for (std::size_t skipped = 0; skipped < skippedWords; ++skipped) {
    std::string word;
    at = SkipBlanks(line, ReadWord(line, SkipBlanks(line, at), word));
  }
  std::string tail = line.substr(at);
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

}  // namespace dos
