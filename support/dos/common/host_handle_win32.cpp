#include "support/dos/common/host_handle_win32.h"

#include "support/dos/common/dos_names.h"
#include "support/dos/common/wide_text.h"

namespace host {
namespace {

// A name that a directory's path is put in front of: neither from a root
// ("\x", "\\server\share") nor on a drive ("C:x", "C:\x").
bool StandsUnderBase(const char* path) {
  if (IsSeparator(path[0])) return false;
  return !(path[0] != '\0' && path[1] == ':');
}

}  // namespace

bool PathOfHandle(HANDLE handle, std::wstring& path, HostError& error) {
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      error = LastHostError();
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
  const std::wstring_view unc = L"\\\\?\\UNC\\";
  const std::wstring_view local = L"\\\\?\\";
  if (path.starts_with(unc)) {
    path.replace(0, unc.size(), L"\\\\");
  } else if (path.starts_with(local)) {
    path.erase(0, local.size());
  }
  return true;
}

bool WidePathUnder(Handle base, const char* path, std::wstring& wide, HostError& error) {
  if (base == kWorkingDirectory || !StandsUnderBase(path)) {
    wide = WideFromUtf8(path);
    return true;
  }
  if (!PathOfHandle(NativeOf(base), wide, error)) return false;
  const std::string_view name(path);
  if (name.empty() || name == ".") return true;
  if (!wide.ends_with(L'\\')) wide += L'\\';
  wide += WideFromUtf8(name);
  return true;
}

}  // namespace host
