#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace app {

// The longest text the program makes.
inline constexpr std::size_t kTextLimit = 32767;

// The pieces joined into one text; a text longer than the limit is error 5.
std::string JoinTexts(std::initializer_list<std::string_view> pieces);

// The letters a to z made A to Z; every other byte unchanged.
std::string UpperCase(std::string_view text);

}  // namespace app
