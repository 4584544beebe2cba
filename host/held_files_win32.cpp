// Where a name really leads: a link is resolved by the host itself, which
// tells where the file it opens through the link stands.

#include <windows.h>

#include "host/entry_status.h"
#include "host/file_handles.h"
#include "host/held_files.h"
#include "host/host_handle_win32.h"
#include "host/host_paths.h"
#include "host/wide_text.h"

namespace host {
namespace {

host::Walk Failed(host::HostError error) {
  host::Walk walk;
  walk.error = error;
  return walk;
}

host::Walk HoldIn(host::Handle base, lean::View path) {
  const host::Opened opened =
      host::OpenDirectory(base, host::ParentOfHostPath(path).c_str(), host::DirectoryUse::kNaming);
  if (!opened.handle.open()) return Failed(opened.error);
  host::Walk walk;
  walk.directory = opened.handle;
  walk.name = host::LastComponentOfHostPath(path);
  return walk;
}

}  // namespace

host::Walk HoldEntryAt(host::Handle base, lean::View path) {
  const lean::Text named(path);
  host::EntryStatus status;
  if (const host::HostError error =
          host::StatusAt(base, named.c_str(), host::Links::kNotFollowed, status);
      error.failed()) {
    return Failed(error);
  }
  if (status.kind != host::EntryKind::kLink) return HoldIn(base, path);
  std::wstring wide;
  host::HostError error;
  if (!host::WidePathUnder(base, named.c_str(), wide, error)) return Failed(error);
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(host::LastHostError());
  std::wstring target;
  const bool told = host::PathOfHandle(file, target, error);
  ::CloseHandle(file);
  if (!told) return Failed(error);
  return HoldIn(host::kWorkingDirectory, host::Utf8FromWide(target));
}

}  // namespace host
