#include <windows.h>

#include "host/host_handle_win32.h"
#include "host/host_paths.h"
#include "host/wide_text.h"

namespace host {
namespace {

using lean::Text;
using lean::View;

constexpr char kRoots[26][4] = {"A:\\", "B:\\", "C:\\", "D:\\", "E:\\", "F:\\", "G:\\",
                                "H:\\", "I:\\", "J:\\", "K:\\", "L:\\", "M:\\", "N:\\",
                                "O:\\", "P:\\", "Q:\\", "R:\\", "S:\\", "T:\\", "U:\\",
                                "V:\\", "W:\\", "X:\\", "Y:\\", "Z:\\"};

bool IsDriveLetter(char letter) { return letter >= 'A' && letter <= 'Z'; }

bool HasDrive(View path) { return path.size() >= 2 && path[1] == ':'; }

size_t LastSeparator(View path) {
  size_t at = View::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsPathSeparator(path[i])) at = i;
  }
  return at;
}

HostError CurrentDirectoryWide(std::wstring& path) {
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    if (n == 0) return LastHostError();
    if (n < path.size()) {
      path.resize(n);
      return {};
    }
    path.resize(n);
  }
}

// The current directory of another drive, as the host keeps it ("D:"
// alone stands for it), or its root.
HostError DriveDirectoryWide(char drive, std::wstring& path) {
  const wchar_t name[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(name, static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (n == 0) return LastHostError();
    if (n < path.size()) {
      path.resize(n);
      return {};
    }
    path.resize(n);
  }
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

View DosRootOf(View hostPath, View& rest) {
  rest = hostPath;
  if (HasDrive(hostPath)) {
    rest.remove_prefix(2);
    return hostPath.substr(0, 2);
  }
  // A network path: "\\server\share\...".
  if (hostPath.size() >= 2 && IsPathSeparator(hostPath[0]) && IsPathSeparator(hostPath[1])) {
    return "\\";
  }
  return "";
}

// No drive is current when the working directory is a network path.
char CurrentDrive() {
  std::wstring path;
  if (CurrentDirectoryWide(path).failed() || path.size() < 2 || path[1] != L':') return 0;
  return FoldCase(static_cast<char>(path[0]));
}

bool DriveExists(char letter) {
  const char drive = FoldCase(letter);
  return IsDriveLetter(drive) && (GetLogicalDrives() & (DWORD{1} << (drive - 'A'))) != 0;
}

View RootPath(char drive) {
  const char folded = FoldCase(drive);
  return IsDriveLetter(folded) ? View(kRoots[folded - 'A']) : View("\\");
}

Text JoinHostPath(View directory, View name) {
  if (directory.empty() || directory == ".") return Text(name);
  Text path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  if (!IsPathSeparator(path.back())) path += '\\';
  path += name;
  return path;
}

Text ParentOfHostPath(View path) {
  const size_t separator = LastSeparator(path);
  if (separator == View::npos) return Text(".");
  // A root keeps its separator: "\", "C:\".
  if (separator == 0) return Text(path.substr(0, 1));
  if (separator == 2 && HasDrive(path)) return Text(path.substr(0, 3));
  return Text(path.substr(0, separator));
}

View LastComponentOfHostPath(View path) {
  const size_t separator = LastSeparator(path);
  return separator == View::npos ? path : path.substr(separator + 1);
}

Text HostPathOf(char drive, const Components& components) {
  Text path(RootPath(drive));
  for (const Text& component : components) path = JoinHostPath(path, component);
  return path;
}

HostError ReadCurrentDirectory(Text& path) {
  std::wstring wide;
  if (const HostError error = CurrentDirectoryWide(wide); error.failed()) return error;
  path = Utf8FromWide(wide);
  return {};
}

HostError ReadCurrentDirectory(char drive, Components& components) {
  const char folded = FoldCase(drive);
  if (!IsDriveLetter(folded)) return HostError{ERROR_INVALID_DRIVE};
  std::wstring wide;
  const HostError error =
      folded == CurrentDrive() ? CurrentDirectoryWide(wide) : DriveDirectoryWide(folded, wide);
  if (error.failed()) return error;
  if (wide.size() < 2 || wide[1] != L':') return HostError{ERROR_INVALID_DRIVE};
  const std::string path = Utf8FromWide(wide);
  components.clear();
  size_t start = 2;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (end > start) components.push_back(Text(View(path).substr(start, end - start)));
    start = end + 1;
  }
  return {};
}

HostError ChangeCurrentDirectory(const char* path) {
  if (!SetCurrentDirectoryW(LongPathForm(WideFromUtf8(path)).c_str())) return LastHostError();
  return {};
}

}  // namespace host
