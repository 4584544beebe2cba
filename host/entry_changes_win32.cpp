#include <windows.h>

#include <cstring>
#include <vector>

#include "host/entry_changes.h"
#include "host/host_handle_win32.h"

namespace host {
namespace {

// FileRenameInfoEx, which MinGW's headers name only for a later target
// than the program's.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The host or its file system has no rename with POSIX semantics (before
// Windows 10, on FAT, under wine): the class or its flags are refused.
bool IsUnsupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

// With POSIX semantics the new name takes the old one's place even while
// others hold the old file open with delete sharing, as readers and
// indexers do: they go on reading the file they opened. Where the host has
// no such rename, MoveFileExW, which refuses while the old file is open.
DWORD ReplaceOnce(const std::wstring& source, const std::wstring& target) {
  const HANDLE file = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, target.data(), nameBytes);
  const BOOL renamed = SetFileInformationByHandle(file, kFileRenameInfoEx, rename,
                                                  static_cast<DWORD>(buffer.size()));
  const DWORD error = renamed ? NO_ERROR : GetLastError();
  CloseHandle(file);
  if (!IsUnsupported(error)) return error;
  if (MoveFileExW(source.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return NO_ERROR;
  }
  return GetLastError();
}

// Whether the rename was refused because another process holds the old
// file open: then it is refused only until that process lets it go. A
// replacement refused for that says access denied, as a refusal for good
// does; a look that shares the file with nobody is refused exactly while
// another process holds it.
bool HeldByAnother(const std::wstring& target, DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const HANDLE look = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (look != INVALID_HANDLE_VALUE) {
    CloseHandle(look);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

HostError RemoveEntry(Handle base, const char* path) {
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path, wide, error)) return error;
  if (!DeleteFileW(wide.c_str())) return LastHostError();
  return {};
}

// The new name takes the old one's place in one step. A target that
// another process holds, and so keeps from being replaced, is a sharing
// violation, whatever the host said of it.
HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to) {
  std::wstring source;
  std::wstring target;
  HostError error;
  if (!WidePathUnder(fromDirectory, from, source, error) ||
      !WidePathUnder(toDirectory, to, target, error)) {
    return error;
  }
  const DWORD refused = ReplaceOnce(source, target);
  if (refused == NO_ERROR) return {};
  if (HeldByAnother(target, refused)) return HostError{ERROR_SHARING_VIOLATION};
  return HostError{static_cast<int>(refused)};
}

}  // namespace host
