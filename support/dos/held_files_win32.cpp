// Where a name really leads: a link is resolved by the host itself, which
// tells where the file it opens through the link stands. A rename over a
// name that another process holds waits a little for it.

#include <windows.h>

#include "support/dos/common/entry_changes.h"
#include "support/dos/common/host_handle_win32.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/common/wide_text.h"
#include "support/dos/dos_error.h"
#include "support/dos/held_files.h"

namespace dos {
namespace {

// A name that another process holds is tried again for this long, the waits
// doubling from the first to the longest: a reader lets a page go soon.
constexpr ULONGLONG kMostWaitedMilliseconds = 5000;
constexpr DWORD kFirstWaitMilliseconds = 10;
constexpr DWORD kLongestWaitMilliseconds = 500;

HeldEntry HoldIn(host::Handle base, const std::string& path) {
  return HeldEntry{OpenDirectoryAt(base, host::ParentOfHostPath(path)),
                   std::string(host::LastComponentOfHostPath(path))};
}

}  // namespace

HeldEntry HoldEntryAt(host::Handle base, const std::string& path) {
  host::EntryStatus status;
  ThrowIfFailed(host::StatusAt(base, path.c_str(), host::Links::kNotFollowed, status));
  if (status.kind != host::EntryKind::kLink) return HoldIn(base, path);
  std::wstring wide;
  host::HostError error;
  if (!host::WidePathUnder(base, path.c_str(), wide, error)) ThrowHostError(error);
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowHostError(host::LastHostError());
  std::wstring target;
  const bool told = host::PathOfHandle(file, target, error);
  CloseHandle(file);
  if (!told) ThrowHostError(error);
  return HoldIn(host::kWorkingDirectory, host::Utf8FromWide(target));
}

void RenameBetween(const DirectoryHandle& from, const std::string& fromName,
                   const DirectoryHandle& to, const std::string& toName,
                   const std::function<void()>& beforeTryingAgain) {
  const ULONGLONG start = GetTickCount64();
  DWORD wait = kFirstWaitMilliseconds;
  for (;;) {
    const host::HostError error =
        host::RenameEntry(from.handle(), fromName.c_str(), to.handle(), toName.c_str());
    if (!error.failed()) return;
    if (error.code != ERROR_SHARING_VIOLATION ||
        GetTickCount64() - start >= kMostWaitedMilliseconds) {
      ThrowHostError(error);
    }
    Sleep(wait);
    wait = wait * 2 < kLongestWaitMilliseconds ? wait * 2 : kLongestWaitMilliseconds;
    if (beforeTryingAgain) beforeTryingAgain();
  }
}

}  // namespace dos
