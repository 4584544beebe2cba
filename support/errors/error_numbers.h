#pragma once

#include <string_view>

namespace errors {

// The message of an error number, as the fatal report shows it. Numbers
// without a message of their own read "Unprintable error".
std::string_view ErrorMessage(int number);

// Numbered errors are trapped; the others always end in the fatal report.
constexpr bool IsNumbered(int number) { return number >= 1 && number <= 255; }

}  // namespace errors
