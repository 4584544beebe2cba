#pragma once

// The Windows API speaks UTF-16; the program's texts are UTF-8. Every name
// the API hands out comes back to it unchanged: a lone surrogate, which a
// Windows name may hold, is carried in the three bytes UTF-8 would give it.

#include <string>
#include <string_view>

namespace host {

// Bytes that are not UTF-8 become U+FFFD, one for each byte.
std::wstring WideFromUtf8(std::string_view text);

std::string Utf8FromWide(std::wstring_view text);

}  // namespace host
