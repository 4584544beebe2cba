#include "support/dos/held_files.h"

#include "support/dos/common/entry_changes.h"
#include "support/dos/common/host_failures.h"
#include "support/dos/dos_error.h"

namespace dos {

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

DirectoryHandle OpenDirectoryAt(host::Handle base, const std::string& path) {
  const host::Opened opened = host::OpenDirectory(base, path.c_str(), host::DirectoryUse::kNaming);
  ThrowIfFailed(opened.error);
  return DirectoryHandle(opened.handle);
}

std::optional<host::EntryStatus> StatusIn(const DirectoryHandle& directory,
                                          const std::string& name) {
  host::EntryStatus status;
  const host::HostError error =
      host::StatusAt(directory.handle(), name.c_str(), host::Links::kNotFollowed, status);
  if (!error.failed()) return status;
  if (host::FailureOf(error).code == host::kFileNotFound) return std::nullopt;
  ThrowHostError(error);
}

host::Handle OpenFileIn(const DirectoryHandle& directory, const std::string& name,
                        host::Access access) {
  host::OpenRequest request{access};
  request.refuseLink = true;
  const host::Opened opened = host::OpenFile(directory.handle(), name.c_str(), request);
  ThrowIfFailed(opened.error);
  return opened.handle;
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

}  // namespace dos
