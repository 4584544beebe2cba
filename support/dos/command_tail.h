#pragma once

#include <string>
#include <vector>

namespace dos {

// The longest command tail DOS hands a program.
inline constexpr std::size_t kCommandTailLimit = 127;

// The words of the command line after the program's name, as the host's
// programs take their options: on POSIX the arguments as they are; on
// Windows the command line as typed, split at blanks and tabs outside
// double quotes, as the C library splits it for any program.
std::vector<std::string> CommandWords(int argc, const char* const argv[]);

// What DOS would hand the program as its command tail, from the word after
// the first `skippedWords` words on (those the options took): on POSIX the
// arguments joined by single blanks, on Windows the command line as typed,
// cut at DOS's limit.
std::string CommandTail(int argc, const char* const argv[], std::size_t skippedWords = 0);

}  // namespace dos
