#include <windows.h>

#include <string_view>

#include "host/command_line.h"
#include "host/wide_text.h"

namespace host {

// The program's name runs to the first blank or tab, or, when it begins
// with a double quote, to the next one, as Windows itself reads it.
bool CommandLineAsTyped(lean::Text& text) {
  const std::wstring_view line = GetCommandLineW();
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    at = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    at = line.find_first_of(L" \t");
    if (at == std::wstring_view::npos) at = line.size();
  }
  while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
  text = Utf8FromWide(line.substr(at));
  return true;
}

}  // namespace host
