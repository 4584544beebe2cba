#include "support/dos/held_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/dos/common/host_errors.h"
#include "support/dos/dos_error.h"

namespace dos {
namespace {

FileIdentity FromStat(const struct stat& st) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modifiedSeconds = st.st_mtim.tv_sec;
  identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
  identity.changedSeconds = st.st_ctim.tv_sec;
  identity.changedNanoseconds = st.st_ctim.tv_nsec;
  return identity;
}

}  // namespace

FileIdentity IdentityOf(int handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) ThrowErrno(errno);
  return FromStat(st);
}

DirectoryHandle::~DirectoryHandle() {
  if (handle_ >= 0) close(handle_);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

DirectoryHandle OpenDirectory(const std::string& path) {
  int handle;
  do {
    // A handle to name entries by: the directory need not be readable.
    handle = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowErrno(errno);
  const OpenedHandle above = AboveStandardHandles(handle);
  if (above.handle < 0) ThrowErrno(above.error);
  return DirectoryHandle(above.handle);
}

std::optional<FileIdentity> IdentityIn(const DirectoryHandle& directory, const std::string& name) {
  struct stat st {};
  if (fstatat(directory.handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno(errno);
  }
  return FromStat(st);
}

bool IsFileIn(const DirectoryHandle& directory, const std::string& name) {
  struct stat st {};
  return fstatat(directory.handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode);
}

int OpenFileIn(const DirectoryHandle& directory, const std::string& name, Access access) {
  OpenRequest request{access};
  request.refuseLink = true;
  const OpenedHandle opened = OpenFileHandle(directory.handle(), name.c_str(), request);
  if (opened.handle < 0) ThrowErrno(opened.error);
  return opened.handle;
}

void RenameBetween(const DirectoryHandle& from, const std::string& fromName,
                   const DirectoryHandle& to, const std::string& toName) {
  if (renameat(from.handle(), fromName.c_str(), to.handle(), toName.c_str()) != 0) {
    ThrowErrno(errno);
  }
}

void SyncHeldDirectory(const DirectoryHandle& directory) noexcept {
  const int handle = openat(directory.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b) {
  struct stat sa {
  }, sb{};
  return fstat(a.handle(), &sa) == 0 && fstat(b.handle(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace dos
