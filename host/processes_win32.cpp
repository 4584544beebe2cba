#include <windows.h>

#include <cwchar>
#include <string_view>

#include "host/names.h"
#include "host/processes.h"
#include "host/win32.h"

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

bool EnvironmentValue(lean::View prefix, lean::Text& value) {
  // Windows' names have no case: its own is "ComSpec".
  const std::wstring wanted = WideFromUtf8(prefix);
  wchar_t* const block = GetEnvironmentStringsW();
  if (block == nullptr) return false;
  bool found = false;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    if (text.size() >= wanted.size() &&
        CompareStringOrdinal(entry, static_cast<int>(wanted.size()), wanted.c_str(),
                             static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
      value = Utf8FromWide(text.substr(wanted.size()));
      found = true;
      break;
    }
  }
  FreeEnvironmentStringsW(block);
  return found;
}

HostError ExecutableDirectory(lean::Text& directory) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return LastHostError();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  directory = ParentOfHostPath(Utf8FromWide(path));
  return {};
}

HostError ProgramBeside(lean::View name, lean::Text& path) {
  lean::Text directory;
  if (const HostError error = ExecutableDirectory(directory); error.failed()) return error;
  lean::Text program(name);
  program += ".exe";
  path = JoinHostPath(directory, program);
  return {};
}

bool FindsProgramNames() { return true; }

// Not ExitProcess alone: that runs the libraries' own ends first. The
// process never comes back from its own termination; ExitProcess only
// tells the compiler so.
void EndProcessNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace host
