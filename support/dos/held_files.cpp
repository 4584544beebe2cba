#include "support/dos/held_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_names.h"
#include "support/dos/dos_error.h"

namespace dos {
namespace {

// As many links as the host follows in one path.
constexpr int kLinkLimit = 40;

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

DirectoryHandle OpenDirectoryAt(int base, const std::string& path) {
  int handle;
  do {
    // A handle to name entries by: the directory need not be readable.
    handle = openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowErrno(errno);
  const OpenedHandle above = AboveStandardHandles(handle);
  if (above.handle < 0) ThrowErrno(above.error);
  return DirectoryHandle(above.handle);
}

HeldEntry HoldEntryAt(int base, const std::string& path) {
  HeldEntry held{OpenDirectoryAt(base, ParentOfHostPath(path)),
                 std::string(LastComponentOfHostPath(path))};
  for (int links = 0;; ++links) {
    struct stat st {};
    if (fstatat(held.directory.handle(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ThrowErrno(errno);
    }
    if (!S_ISLNK(st.st_mode)) return held;
    if (links == kLinkLimit) ThrowErrno(ELOOP);
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256), '\0');
    for (;;) {
      const ssize_t n =
          readlinkat(held.directory.handle(), held.name.c_str(), target.data(), target.size());
      if (n < 0) ThrowErrno(errno);
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    // A relative target is read from the link's own directory, an absolute
    // one from the root.
    held.directory = OpenDirectoryAt(held.directory.handle(), ParentOfHostPath(target));
    held.name = std::string(LastComponentOfHostPath(target));
  }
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
