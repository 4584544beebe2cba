#include <windows.h>

#include "support/dos/command_tail.h"
#include "support/dos/wide_text.h"

namespace dos {
namespace {

// The command line as typed, after the program's name and the blanks that
// follow it: the name runs to the first blank or tab, or, when it begins
// with a double quote, to the next one, as Windows itself reads it.
std::wstring_view TextAfterProgramName(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    at = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    at = line.find_first_of(L" \t");
    if (at == std::wstring_view::npos) at = line.size();
  }
  while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
  return line.substr(at);
}

}  // namespace

// Windows hands a program its command line as one text, the way DOS does:
// it is taken as it stands, not re-joined from the C library's arguments,
// so that quotes and runs of blanks stay where they were typed.
std::string CommandTail(int, const char* const[]) {
  std::string tail = Utf8FromWide(TextAfterProgramName(GetCommandLineW()));
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

}  // namespace dos
