#pragma once

#include <string_view>

namespace app {

inline constexpr std::string_view kStartMarker = "<!--#LIST -->";
inline constexpr std::string_view kEndMarker = "<!--#ENDLIST -->";

// A page line is a marker when its text, without the blanks before and
// after it, is exactly the marker: same characters, same case.
bool IsMarkerLine(std::string_view line, std::string_view marker);

}  // namespace app
