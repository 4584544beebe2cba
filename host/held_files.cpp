#include "host/held_files.h"

#include "host/entry_status.h"
#include "host/file_handles.h"

namespace host {

DirectoryHandle::~DirectoryHandle() {
  if (handle_.open()) host::CloseHandle(handle_);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (handle_.open()) host::CloseHandle(handle_);
    handle_ = other.handle_;
    other.handle_ = host::kNoHandle;
  }
  return *this;
}

void SyncHeldDirectory(const DirectoryHandle& directory) noexcept {
  // A handle to name entries by cannot be synced: the directory itself is
  // opened for it.
  const host::Opened opened =
      host::OpenDirectory(directory.handle(), ".", host::DirectoryUse::kReading);
  if (!opened.handle.open()) return;
  host::SyncHandle(opened.handle);
  host::CloseHandle(opened.handle);
}

bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b) noexcept {
  host::EntryStatus sa, sb;
  return !host::StatusOf(a.handle(), sa).failed() && !host::StatusOf(b.handle(), sb).failed() &&
         sa.identity == sb.identity;
}

}  // namespace host
