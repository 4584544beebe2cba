#include "support/dos/common/host_handles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

static_assert(kWorkingDirectory == AT_FDCWD);

// A file never takes the place of a standard handle. A program started with
// one of them closed would otherwise write its screen into the file it has
// open, and the new page would hold the progress dots.
constexpr int kFirstFileHandle = 3;

// A named pipe or a socket is no file: opening a pipe would wait for its
// other end without end.
bool IsNoFile(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode); }

int FlagsOf(const OpenRequest& request) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (request.access) {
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
  switch (request.creation) {
    case Creation::kExistingOnly:
      break;
    case Creation::kNewOnly:
      // Never through a link: an entry of any kind there is EEXIST.
      flags |= O_CREAT | O_EXCL;
      break;
    case Creation::kExistingOrNew:
      flags |= O_CREAT;
      break;
  }
  if (request.refuseLink) flags |= O_NOFOLLOW;
  if (request.appendOnly) flags |= O_APPEND;
  return flags;
}

OpenedHandle Refused(int handle, int error) {
  if (handle >= 0) close(handle);
  return OpenedHandle{-1, error};
}

}  // namespace

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

bool OwnerMayWrite(mode_t mode) { return (mode & S_IWUSR) != 0; }

OpenedHandle AboveStandardHandles(int handle) {
  if (handle >= kFirstFileHandle) return OpenedHandle{handle, 0};
  const int moved = fcntl(handle, F_DUPFD_CLOEXEC, kFirstFileHandle);
  const int err = errno;
  close(handle);
  if (moved < 0) return OpenedHandle{-1, err};
  return OpenedHandle{moved, 0};
}

OpenedHandle OpenFileHandle(int directory, const char* name, const OpenRequest& request) {
  const int statFlags = request.refuseLink ? AT_SYMLINK_NOFOLLOW : 0;
  struct stat named {};
  if (fstatat(directory, name, &named, statFlags) == 0) {
    // Refused before the open: a pipe opened for writing alone answers
    // ENXIO, not access denied, when nobody reads it.
    if (IsNoFile(named.st_mode)) return Refused(-1, EACCES);
    if (request.refuseLink && S_ISLNK(named.st_mode)) return Refused(-1, EACCES);
    if (request.regularFileOnly && !S_ISREG(named.st_mode)) return Refused(-1, EACCES);
  }
  int handle;
  do {
    handle = openat(directory, name, FlagsOf(request), 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    // O_NOFOLLOW answers ELOOP for a link that appeared meanwhile.
    const bool link = request.refuseLink && errno == ELOOP &&
                      fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(named.st_mode);
    return Refused(-1, link ? EACCES : errno);
  }
  const OpenedHandle above = AboveStandardHandles(handle);
  if (above.handle < 0) return above;
  handle = above.handle;
  struct stat opened {};
  if (fstat(handle, &opened) != 0) return Refused(handle, errno);
  // Whatever took the name between the look and the open is judged again.
  if (IsNoFile(opened.st_mode)) return Refused(handle, EACCES);
  if (request.regularFileOnly && !S_ISREG(opened.st_mode)) return Refused(handle, EACCES);
  if (request.access != Access::kRead && S_ISREG(opened.st_mode) &&
      !OwnerMayWrite(opened.st_mode)) {
    return Refused(handle, EACCES);
  }
  if (request.refuseHardLinked && S_ISREG(opened.st_mode) && opened.st_nlink > 1) {
    return Refused(handle, EACCES);
  }
  if (request.emptied && ftruncate(handle, 0) != 0) return Refused(handle, errno);
  // Reads and writes wait as usual; only the open must not.
  const int status = fcntl(handle, F_GETFL);
  if (status < 0 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) < 0) return Refused(handle, errno);
  return OpenedHandle{handle, 0};
}

WriteOutcome WriteEveryByte(int handle, const void* bytes, size_t size) {
  WriteOutcome outcome;
  const char* const start = static_cast<const char*>(bytes);
  while (outcome.stored < size) {
    const ssize_t n = write(handle, start + outcome.stored, size - outcome.stored);
    if (n > 0) {
      outcome.stored += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      outcome.error = n == 0 ? ENOSPC : errno;
      break;
    }
  }
  return outcome;
}

int CloseHandle(int handle) {
  if (close(handle) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace dos
