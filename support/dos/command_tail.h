#pragma once

#include <string>

namespace dos {

// The longest command tail DOS hands a program.
inline constexpr std::size_t kCommandTailLimit = 127;

// What DOS would hand the program as its command tail: the arguments joined
// by single blanks, cut at DOS's limit.
std::string CommandTail(int argc, const char* const argv[]);

}  // namespace dos
