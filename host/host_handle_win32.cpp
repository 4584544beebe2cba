#include "host/host_handle_win32.h"

// After windows.h, which it needs.
#include <winternl.h>

#include <vector>

#include "host/host_paths.h"
#include "host/wide_text.h"

namespace host {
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

}  // namespace host
