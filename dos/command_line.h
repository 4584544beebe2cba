#pragma once

// The command line a program was started with, as DOS hands it over: its
// words, and its command tail.

#include <cstddef>
#include <string>
#include <vector>

namespace dos {

// The longest command tail DOS hands a program.
inline constexpr std::size_t kCommandTailLimit = 127;

// The words of the command line after the program's name, as the host's
// programs take their options: the arguments as they are, or, where the
// host hands over the command line as typed (Windows), that line split at
// blanks and tabs outside double quotes, as the C library splits it for any
// program.
std::vector<std::string> CommandWords(int argc, const char* const argv[]);

// What DOS would hand the program as its command tail, from the word after
// the first `skippedWords` words on (those the options took): the command
// line as typed where the host hands it over so, else the arguments joined
// by single blanks; cut at DOS's limit.
std::string CommandTail(int argc, const char* const argv[], std::size_t skippedWords = 0);

}  // namespace dos
