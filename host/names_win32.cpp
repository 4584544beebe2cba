#include <windows.h>

#include <cstdint>

#include "host/names.h"
#include "host/win32.h"

// After windows.h, which it needs.
#include <winternl.h>

#include <vector>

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

namespace {

using lean::Text;
using lean::View;

// Characters that the host's search reads as wildcards, and the colon of
// a file's stream: no name holds them.
bool IsNoName(View name) { return name.find_first_of("*?<>\":|") != View::npos; }

}  // namespace

// The host finds a name whatever its case, and tells how it spells it.
FoundName FindEntry(Handle base, View directory, View name) {
  FoundName found;
  if (name.empty() || name == "." || name == ".." || IsNoName(name)) return found;
  const Text path = JoinHostPath(directory, name);
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path.c_str(), wide, error)) return found;
  WIN32_FIND_DATAW entry;
  const HANDLE search =
      FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (OutOfHandles(LastHostError())) found.error = LastHostError();
    return found;
  }
  FindClose(search);
  found.spelled = Utf8FromWide(entry.cFileName);
  const DWORD attributes = entry.dwFileAttributes;
  found.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  found.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  found.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  found.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  found.size = found.kind == EntryKind::kFile
                   ? (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow
                   : 0;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link is told by what it leads to; one that leads nowhere is a link.
    EntryStatus status;
    const Text spelled = JoinHostPath(directory, found.spelled);
    if (!StatusAt(base, spelled.c_str(), Links::kFollowed, status).failed()) {
      found.kind = status.kind;
      found.readOnly = status.readOnly;
      found.size = status.size;
    } else {
      found.kind = EntryKind::kLink;
      found.size = 0;
    }
  }
  return found;
}

// The host finds a path whatever its case: only the components' own
// lookups tell how it spells them.
bool FoundAsSpelled(Handle, const Text&, EntryStatus&) { return false; }

namespace {

constexpr std::wstring_view kLongLocal = L"\\\\?\\";
constexpr std::wstring_view kLongNetwork = L"\\\\?\\UNC\\";

// A path the host's calls take as it stands is shorter than this: a
// directory's path has to leave room for an 8.3 name behind it.
constexpr std::size_t kLongestPlainPath = MAX_PATH - 12;

// The path of what a handle holds, from the system's name of the object:
// "\??\C:\..." where that is how the host names it (wine, whose
// GetFinalPathNameByHandleW tells a path only up to MAX_PATH). Windows
// names objects by their device ("\Device\HarddiskVolume3\..."), which
// only GetFinalPathNameByHandleW reads: false then.
bool PathOfObject(HANDLE handle, std::wstring& path) {
  std::vector<char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 65536 * sizeof(wchar_t));
  ULONG told = 0;
  if (NtQueryObject(handle, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                    &told) != 0) {
    return false;
  }
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
  std::wstring_view text(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
  const std::wstring_view dos = L"\\??\\";
  if (!text.starts_with(dos)) return false;
  text.remove_prefix(dos.size());
  // "\??\UNC\server\share" is \\server\share.
  const std::wstring_view network = L"UNC\\";
  if (text.starts_with(network)) {
    path = L"\\\\" + std::wstring(text.substr(network.size()));
  } else {
    path = std::wstring(text);
  }
  return true;
}

// A name that a directory's path is put in front of: neither from a root
// ("\x", "\\server\share") nor on a drive ("C:x", "C:\x").
bool StandsUnderBase(const char* path) {
  if (IsPathSeparator(path[0])) return false;
  return !(path[0] != '\0' && path[1] == ':');
}

}  // namespace

bool PathOfHandle(HANDLE handle, std::wstring& path, HostError& error) {
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      const HostError failed = LastHostError();
      if (failed.code == ERROR_MORE_DATA && PathOfObject(handle, path)) return true;
      error = failed;
      return false;
    }
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n);
  }
  // "\\?\C:\x" is C:\x, "\\?\UNC\server\share" is \\server\share: without
  // the prefix the host reads ".." in a path joined to it.
  if (path.starts_with(kLongNetwork)) {
    path.replace(0, kLongNetwork.size(), L"\\\\");
  } else if (path.starts_with(kLongLocal)) {
    path.erase(0, kLongLocal.size());
  }
  return true;
}

std::wstring LongPathForm(std::wstring path) {
  if (path.size() < kLongestPlainPath || path.starts_with(L"\\\\?\\") ||
      path.starts_with(L"\\\\.\\")) {
    return path;
  }
  // The form takes the path as it stands: "..", "." and "/" are read first.
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  if (full.starts_with(L"\\\\")) return std::wstring(kLongNetwork) + full.substr(2);
  return std::wstring(kLongLocal) + full;
}

bool WidePathUnder(Handle base, const char* path, std::wstring& wide, HostError& error) {
  if (base == kWorkingDirectory || !StandsUnderBase(path)) {
    wide = LongPathForm(WideFromUtf8(path));
    return true;
  }
  if (!PathOfHandle(NativeOf(base), wide, error)) return false;
  const std::string_view name(path);
  if (!name.empty() && name != ".") {
    if (!wide.ends_with(L'\\')) wide += L'\\';
    wide += WideFromUtf8(name);
  }
  wide = LongPathForm(std::move(wide));
  return true;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point that starts at `at`, and how many bytes it took; a byte
// that starts no valid sequence is one replacement character.
char32_t DecodeOne(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t needed;
  char32_t point;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    point = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    point = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    point = lead & 0x07;
    least = 0x10000;
  } else {
    return kReplacement;
  }
  if (at + needed >= text.size()) return kReplacement;
  for (std::size_t i = 1; i <= needed; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return kReplacement;
    point = (point << 6) | (byte & 0x3F);
  }
  if (point < least || point > 0x10FFFF) return kReplacement;
  length = needed + 1;
  return point;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length;
    const char32_t point = DecodeOne(text, at, length);
    at += length;
    if (point >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(point);
    }
  }
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(text[at]));
    if (IsHighSurrogate(unit) && at + 1 < text.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(text[at + 1]));
      if (IsLowSurrogate(next)) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++at;
        continue;
      }
    }
    AppendUtf8(out, unit);
  }
  return out;
}

}  // namespace host
