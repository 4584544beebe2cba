#include "support/dos/command_tail.h"

namespace dos {

std::vector<std::string> CommandWords(int argc, const char* const argv[]) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string CommandTail(int argc, const char* const argv[], std::size_t skippedWords) {
  std::string tail;
  const std::size_t first = 1 + skippedWords;
  for (std::size_t i = first; i < static_cast<std::size_t>(argc); ++i) {
    if (i > first) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

}  // namespace dos
