#include "support/dos/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "support/dos/host_errors.h"

namespace dos {
namespace {

bool OwnerMayWrite(mode_t mode) { return (mode & S_IWUSR) != 0; }

FileStatus FromStat(const struct stat& st) {
  FileStatus status;
  status.kind = S_ISREG(st.st_mode)   ? EntryKind::kFile
                : S_ISDIR(st.st_mode) ? EntryKind::kDirectory
                                      : EntryKind::kOther;
  status.characterDevice = S_ISCHR(st.st_mode);
  status.symbolicLink = S_ISLNK(st.st_mode);
  status.permissions = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.device = st.st_dev;
  status.size = static_cast<std::uint64_t>(st.st_size);
  return status;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void ThrowAccessDenied() { ThrowCode(kAccessDenied); }

// A named pipe or a socket is no file. Opening a pipe would wait for the
// other end without end, so it is refused before the open, and the open
// itself does not wait in case one has taken the name meanwhile.
bool IsNoFile(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

// A file never takes the place of a standard handle. A program started with
// one of them closed would otherwise write its screen into the file it has
// open, and the new page would hold the progress dots.
constexpr int kFirstFileHandle = 3;

int AboveStandardHandles(int handle) {
  if (handle >= kFirstFileHandle) return handle;
  const int moved = fcntl(handle, F_DUPFD_CLOEXEC, kFirstFileHandle);
  const int err = errno;
  close(handle);
  if (moved < 0) ThrowErrno(err);
  return moved;
}

}  // namespace

int OpenExisting(const std::string& path, Access access) {
  struct stat named {};
  if (stat(path.c_str(), &named) == 0 && IsNoFile(named.st_mode)) ThrowAccessDenied();
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
    case Access::kWriteOnly:
      flags |= O_WRONLY;
      break;
  }
  int handle;
  do {
    handle = open(path.c_str(), flags);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowErrno(errno);
  handle = AboveStandardHandles(handle);
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    const int err = errno;
    close(handle);
    ThrowErrno(err);
  }
  // A directory is no file; and root may write where the owner may not.
  if (S_ISDIR(st.st_mode) || IsNoFile(st.st_mode) ||
      (access != Access::kRead && S_ISREG(st.st_mode) && !OwnerMayWrite(st.st_mode))) {
    close(handle);
    ThrowAccessDenied();
  }
  // Reads and writes wait as usual; only the open must not.
  const int status = fcntl(handle, F_GETFL);
  if (status < 0 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int err = errno;
    close(handle);
    ThrowErrno(err);
  }
  return handle;
}

int CreateNew(const std::string& path) {
  int handle;
  do {
    handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowErrno(errno);
  return AboveStandardHandles(handle);
}

std::size_t ReadSome(int handle, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(handle, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowErrno(errno);
  }
}

std::size_t WriteAll(int handle, const char* bytes, std::size_t size) {
  std::size_t stored = 0;
  while (stored < size) {
    const ssize_t n = write(handle, bytes + stored, size - stored);
    if (n > 0) {
      stored += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || IsShortWrite(errno)) {
      break;
    } else {
      ThrowErrno(errno);
    }
  }
  return stored;
}

void SeekTo(int handle, std::uint64_t position) {
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) ThrowErrno(errno);
}

FileStatus StatusOf(int handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) ThrowErrno(errno);
  return FromStat(st);
}

FileStatus StatusOfPath(const std::string& path, bool followLinks) {
  struct stat st {};
  const int rc = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (rc != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileStatus{};
    ThrowErrno(errno);
  }
  return FromStat(st);
}

bool SyncHandle(int handle) {
  if (fsync(handle) == 0) return true;
  const int err = errno;
  // A file system that cannot sync has nothing more to put on the disk.
  if (err == EINVAL) return true;
  if (err == ENOSPC || err == EDQUOT) return false;
  ThrowErrno(err);
}

bool CloseHandle(int handle) {
  // The handle is gone after close whatever it answers; EINTR is not retried.
  if (close(handle) == 0 || errno == EINTR) return true;
  const int err = errno;
  if (IsShortWrite(err)) return false;
  ThrowErrno(err);
}

void CloseQuietly(int handle) noexcept { close(handle); }

void CheckRemovable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) ThrowErrno(errno);
  if (S_ISDIR(st.st_mode)) ThrowAccessDenied();
  if (S_ISREG(st.st_mode) && !OwnerMayWrite(st.st_mode)) ThrowAccessDenied();
  if (access(DirectoryOf(path).c_str(), W_OK | X_OK) != 0) ThrowErrno(errno);
}

void RemoveFile(const std::string& path) {
  CheckRemovable(path);
  if (unlink(path.c_str()) != 0) ThrowErrno(errno);
}

void RenameEntry(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno);
}

void SetPermissions(int handle, mode_t permissions) {
  if (fchmod(handle, permissions) != 0) ThrowErrno(errno);
}

bool SetOwner(int handle, uid_t owner, gid_t group) {
  if (fchown(handle, owner, group) == 0) return true;
  if (errno != EPERM) ThrowErrno(errno);
  // An ordinary user may still hand the file to one of their own groups.
  if (fchown(handle, static_cast<uid_t>(-1), group) == 0) return true;
  if (errno != EPERM) ThrowErrno(errno);
  return false;
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) ThrowErrno(errno);
  return std::string(resolved.get());
}

void SyncDirectory(const std::string& directory) {
  const int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) ThrowErrno(errno);
  const int rc = fsync(handle);
  const int err = errno;
  close(handle);
  if (rc != 0 && err != EINVAL) ThrowErrno(err);
}

}  // namespace dos
