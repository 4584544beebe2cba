#include "dos/command_line.h"

#include <string_view>

#include "host/processes.h"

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

// The command line as typed, where the host hands it over so: taken as it
// stands, not re-joined from the C library's arguments, so that quotes and
// runs of blanks stay where they were typed.
bool TypedLine(std::string& line) {
  lean::Text typed;
  if (!host::CommandLineAsTyped(typed)) return false;
  line = std::string(typed);
  return true;
}

}  // namespace

std::vector<std::string> CommandWords(int argc, const char* const argv[]) {
  std::vector<std::string> words;
  std::string line;
  if (!TypedLine(line)) {
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
  }
  for (std::size_t at = SkipBlanks(line, 0); at < line.size(); at = SkipBlanks(line, at)) {
    std::string word;
    at = ReadWord(line, at, word);
    words.push_back(std::move(word));
  }
  return words;
}

std::string CommandTail(int argc, const char* const argv[], std::size_t skippedWords) {
  std::string tail;
  if (std::string line; TypedLine(line)) {
    std::size_t at = 0;
    for (std::size_t skipped = 0; skipped < skippedWords; ++skipped) {
      std::string word;
      at = SkipBlanks(line, ReadWord(line, SkipBlanks(line, at), word));
    }
    tail = line.substr(at);
  } else {
    const std::size_t first = 1 + skippedWords;
    for (std::size_t i = first; i < static_cast<std::size_t>(argc); ++i) {
      if (i > first) tail += ' ';
      tail += argv[i];
    }
  }
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

}  // namespace dos
