#include "support/dos/host_files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/dos/common/host_names.h"
#include "support/dos/dos_error.h"

namespace dos {
namespace {

FileStatus FromStat(const struct stat& st) {
  FileStatus status;
  status.characterDevice = S_ISCHR(st.st_mode);
  status.size = static_cast<std::uint64_t>(st.st_size);
  return status;
}

[[noreturn]] void ThrowAccessDenied() { ThrowCode(kAccessDenied); }

// The file system's own immutable or append-only flag (chattr +i, +a); not
// set where the file system has no such flags. A link has none of its own:
// what counts is the file it leads to.
bool HostForbidsChanges(int base, const std::string& path) {
  const int handle = openat(base, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) {
    if (errno == EMFILE || errno == ENFILE) ThrowErrno(errno);
    return false;
  }
  int flags = 0;
  const bool known = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
  close(handle);
  return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

int Opened(const OpenedHandle& opened) {
  if (opened.handle < 0) ThrowErrno(opened.error);
  return opened.handle;
}

}  // namespace

int OpenExisting(int base, const std::string& path, OpenRequest request) {
  request.creation = Creation::kExistingOnly;
  return Opened(OpenFileHandle(base, path.c_str(), request));
}

std::optional<int> CreateNew(int base, const std::string& path) {
  OpenRequest request{Access::kReadWrite, Creation::kNewOnly};
  request.refuseLink = true;
  const OpenedHandle opened = OpenFileHandle(base, path.c_str(), request);
  if (opened.handle < 0 && opened.error == EEXIST) return std::nullopt;
  const int handle = Opened(opened);
  struct stat made {};
  if (fstat(handle, &made) != 0) {
    const int err = errno;
    close(handle);
    ThrowErrno(err);
  }
  if (made.st_nlink != 1) {
    close(handle);
    return std::nullopt;
  }
  return handle;
}

std::size_t ReadSome(int handle, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(handle, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowErrno(errno);
  }
}

std::size_t WriteUntilDiskFull(int handle, const char* bytes, std::size_t size) {
  const WriteOutcome outcome = WriteEveryByte(handle, bytes, size);
  if (outcome.error != 0 && !FailureFromErrno(outcome.error).diskFull) ThrowErrno(outcome.error);
  return outcome.stored;
}

void SeekTo(int handle, std::uint64_t position) {
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0) ThrowErrno(errno);
}

FileStatus StatusOf(int handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) ThrowErrno(errno);
  return FromStat(st);
}

bool SyncHandle(int handle) {
  if (fsync(handle) == 0) return true;
  const int err = errno;
  // A file system that cannot sync has nothing more to put on the disk.
  if (err == EINVAL) return true;
  if (FailureFromErrno(err).diskFull) return false;
  ThrowErrno(err);
}

bool CloseFile(int handle) {
  const int err = CloseHandle(handle);
  if (err == 0) return true;
  if (FailureFromErrno(err).diskFull) return false;
  ThrowErrno(err);
}

void CloseQuietly(int handle) noexcept { close(handle); }

void CheckRemovable(int base, const std::string& path) {
  struct stat st {};
  if (fstatat(base, path.c_str(), &st, 0) != 0) ThrowErrno(errno);
  if (S_ISDIR(st.st_mode)) ThrowAccessDenied();
  if (S_ISREG(st.st_mode) && !OwnerMayWrite(st.st_mode)) ThrowAccessDenied();
  const std::string directory = ParentOfHostPath(path);
  if (faccessat(base, directory.c_str(), W_OK | X_OK, 0) != 0) ThrowErrno(errno);
  // The host refuses also root to remove or replace an immutable or
  // append-only file, or an entry of a directory marked so.
  if (HostForbidsChanges(base, path) || HostForbidsChanges(base, directory)) ThrowAccessDenied();
}

void RemoveFile(int base, const std::string& path) {
  CheckRemovable(base, path);
  if (unlinkat(base, path.c_str(), 0) != 0) ThrowErrno(errno);
}

}  // namespace dos
