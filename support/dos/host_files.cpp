#include "support/dos/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "support/dos/common/host_names.h"
#include "support/dos/dos_error.h"

namespace dos {
namespace {

FileStatus FromStat(const struct stat& st) {
  FileStatus status;
  status.kind = KindOfMode(st.st_mode);
  status.characterDevice = S_ISCHR(st.st_mode);
  status.symbolicLink = S_ISLNK(st.st_mode);
  status.permissions = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.device = st.st_dev;
  status.size = static_cast<std::uint64_t>(st.st_size);
  return status;
}

[[noreturn]] void ThrowAccessDenied() { ThrowCode(kAccessDenied); }

int Opened(const OpenedHandle& opened) {
  if (opened.handle < 0) ThrowErrno(opened.error);
  return opened.handle;
}

}  // namespace

int OpenExisting(const std::string& path, Access access) {
  return Opened(OpenFileHandle(kWorkingDirectory, path.c_str(), {access}));
}

int CreateNew(const std::string& path) {
  return Opened(
      OpenFileHandle(kWorkingDirectory, path.c_str(), {Access::kWriteOnly, Creation::kNewOnly}));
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

void CheckRemovable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) ThrowErrno(errno);
  if (S_ISDIR(st.st_mode)) ThrowAccessDenied();
  if (S_ISREG(st.st_mode) && !OwnerMayWrite(st.st_mode)) ThrowAccessDenied();
  if (access(ParentOfHostPath(path).c_str(), W_OK | X_OK) != 0) ThrowErrno(errno);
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
