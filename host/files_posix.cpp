#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/files.h"
#include "host/posix.h"

namespace host {

namespace {

constexpr int kStandardHandles = 3;

// A named pipe or a socket is no file: opening a pipe would wait for its
// other end without end.
bool IsNoFile(EntryKind kind) {
  return kind == EntryKind::kDirectory || kind == EntryKind::kPipe || kind == EntryKind::kSocket;
}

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

int OpenAt(Handle base, const char* path, int flags) {
  int descriptor;
  do {
    descriptor = openat(DescriptorOf(base), path, flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The host gives the lowest free number, so one below the standard handles'
// means that one of them was closed when the process started: the new
// descriptor moves above them, and the closed ones are taken by the null
// device, before anything is read or written through either.
int AboveStandardHandles(int descriptor) {
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, kStandardHandles);
  const int error = errno;
  close(descriptor);
  MakeStandardHandlesSafe();
  errno = error;
  return moved;
}

// A standard handle closed when the process started and written to before
// anything was opened: it is taken by the null device now, as if it had
// been made safe first thing.
bool ReopenedClosedStandardHandle(Handle handle) {
  const int descriptor = DescriptorOf(handle);
  if (descriptor < 0 || descriptor >= kStandardHandles || fcntl(descriptor, F_GETFD) >= 0) {
    return false;
  }
  MakeStandardHandlesSafe();
  return fcntl(descriptor, F_GETFD) >= 0;
}

bool g_fileSizeLimitTaken = false;

// Every descriptor of the system is opened here.
Opened OpenDescriptor(Handle base, const char* path, int flags) {
  int descriptor = OpenAt(base, path, flags);
  if (descriptor >= 0 && descriptor < kStandardHandles) {
    descriptor = AboveStandardHandles(descriptor);
  }
  Opened opened;
  if (descriptor < 0) {
    opened.error = LastHostError();
  } else {
    opened.handle = HandleOf(descriptor);
  }
  return opened;
}

Opened Refused(Handle handle, HostError error) {
  if (handle.open()) close(DescriptorOf(handle));
  Opened refused;
  refused.error = error;
  return refused;
}

Opened Refused(Handle handle, int error) { return Refused(handle, HostError{error}); }

bool IsLinkAt(Handle base, const char* path) {
  EntryStatus status;
  return !StatusAt(base, path, Links::kNotFollowed, status).failed() &&
         status.kind == EntryKind::kLink;
}

}  // namespace

void MakeStandardHandlesSafe() {
  pollfd handles[kStandardHandles] = {};
  for (int i = 0; i < kStandardHandles; ++i) handles[i].fd = i;
  // One call tells which are closed; a closed one is taken by the null
  // device, the lowest free number being the one that is closed.
  if (poll(handles, kStandardHandles, 0) < 0) return;
  for (const pollfd& handle : handles) {
    if ((handle.revents & POLLNVAL) == 0) continue;
    const int null = OpenAt(kWorkingDirectory, "/dev/null", O_RDWR | O_NOCTTY);
    if (null >= 0 && null != handle.fd) close(null);
  }
}

void TakeFileSizeLimitAsFullDisk() {
  if (g_fileSizeLimitTaken) return;
  signal(SIGXFSZ, SIG_IGN);
  g_fileSizeLimitTaken = true;
}

Opened OpenFile(Handle base, const char* path, const OpenRequest& request) {
  const bool judged = request.expected != Expected::kAnything;
  const bool seenAsFile = request.seen == EntryKind::kFile || request.seen == EntryKind::kMissing;
  if (judged && !seenAsFile) {
    EntryStatus named;
    const Links links = request.refuseLink ? Links::kNotFollowed : Links::kFollowed;
    if (!StatusAt(base, path, links, named).failed()) {
      // Refused before the open: a pipe opened for writing alone answers
      // ENXIO, not access denied, when nobody reads it.
      if (IsNoFile(named.kind)) return Refused(kNoHandle, EACCES);
      if (request.refuseLink && named.kind == EntryKind::kLink) return Refused(kNoHandle, EACCES);
      if (request.expected == Expected::kRegularFile && named.kind != EntryKind::kFile) {
        return Refused(kNoHandle, EACCES);
      }
    }
  }
  const int flags = FlagsOf(request);
  Opened opened = OpenDescriptor(base, path, flags);
  if (!opened.handle.open()) {
    // O_NOFOLLOW answers ELOOP for a link that appeared meanwhile.
    const bool link = request.refuseLink && opened.error.code == ELOOP && IsLinkAt(base, path);
    return Refused(kNoHandle, link ? HostError{EACCES} : opened.error);
  }
  const Handle handle = opened.handle;
  if (!judged) return opened;
  EntryStatus& status = opened.status;
  if (const HostError error = StatusOf(handle, status); error.failed()) {
    return Refused(handle, error);
  }
  // Whatever took the name between the look and the open is judged again.
  if (IsNoFile(status.kind)) return Refused(handle, EACCES);
  const bool regular = status.kind == EntryKind::kFile;
  if (request.expected == Expected::kRegularFile && !regular) return Refused(handle, EACCES);
  if (request.access != Access::kRead && regular && status.readOnly) {
    return Refused(handle, EACCES);
  }
  if (request.refuseHardLinked && regular && status.links > 1) return Refused(handle, EACCES);
  if (request.emptied) {
    if (ftruncate(DescriptorOf(handle), 0) != 0) return Refused(handle, LastHostError());
    status.size = 0;
  }
  // Reads and writes wait as usual; only the open must not. Of the flags
  // given, the host changes only the status flags, which are the open's.
  if (fcntl(DescriptorOf(handle), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return Refused(handle, LastHostError());
  }
  return opened;
}

Opened CreateNewFile(Handle base, const char* path) {
  OpenRequest request{Access::kReadWrite, Creation::kNewOnly};
  request.refuseLink = true;
  const Opened made = OpenFile(base, path, request);
  if (made.handle.open() && made.status.links != 1) return Refused(made.handle, EEXIST);
  return made;
}

Opened OpenDirectory(Handle base, const char* path, DirectoryUse use, Links links) {
  const int kDirectory = O_DIRECTORY | O_CLOEXEC | (links == Links::kNotFollowed ? O_NOFOLLOW : 0);
  // A handle to name entries by: the directory need not be readable.
  if (use == DirectoryUse::kNaming) return OpenDescriptor(base, path, O_PATH | kDirectory);
  Opened opened = OpenDescriptor(base, path, O_RDONLY | kDirectory);
  if (use == DirectoryUse::kReadingOrNaming && opened.error.code == EACCES) {
    opened = OpenDescriptor(base, path, O_PATH | kDirectory);
  }
  return opened;
}

HostError ReadSome(Handle handle, void* bytes, size_t size, size_t& got) {
  for (;;) {
    const ssize_t n = read(DescriptorOf(handle), bytes, size);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return {};
    }
    if (errno != EINTR) return LastHostError();
  }
}

WriteOutcome WriteEveryByte(Handle handle, const void* bytes, size_t size) {
  TakeFileSizeLimitAsFullDisk();
  WriteOutcome outcome;
  const char* const start = static_cast<const char*>(bytes);
  while (outcome.stored < size) {
    const ssize_t n = write(DescriptorOf(handle), start + outcome.stored, size - outcome.stored);
    if (n > 0) {
      outcome.stored += static_cast<size_t>(n);
    } else if (n < 0 &&
               (errno == EINTR || (errno == EBADF && ReopenedClosedStandardHandle(handle)))) {
      continue;
    } else {
      outcome.error = n == 0 ? HostError{ENOSPC} : LastHostError();
      break;
    }
  }
  return outcome;
}

HostError SeekTo(Handle handle, uint64_t position) {
  if (lseek(DescriptorOf(handle), static_cast<off_t>(position), SEEK_SET) < 0) {
    return LastHostError();
  }
  return {};
}

HostError SyncHandle(Handle handle) {
  if (fsync(DescriptorOf(handle)) == 0 || errno == EINVAL) return {};
  return LastHostError();
}

HostError CloseHandle(Handle handle) {
  // The handle is gone even when the close was interrupted: never retried.
  if (close(DescriptorOf(handle)) == 0 || errno == EINTR) return {};
  return LastHostError();
}

Handle StandardHandle(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return HandleOf(STDIN_FILENO);
    case StandardStream::kOutput:
      return HandleOf(STDOUT_FILENO);
    case StandardStream::kError:
      break;
  }
  return HandleOf(STDERR_FILENO);
}

const char* StandardLineEnd() { return "\n"; }

namespace {

// The one place where a file mode says what an entry is.
EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISCHR(mode)) return EntryKind::kDevice;
  if (S_ISFIFO(mode)) return EntryKind::kPipe;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kOther;
}

EntryTime TimeOf(const timespec& time) { return EntryTime{time.tv_sec, time.tv_nsec}; }

void Fill(const struct stat& st, EntryStatus& status) {
  status.kind = KindOfMode(st.st_mode);
  status.size = static_cast<uint64_t>(st.st_size);
  status.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  status.links = static_cast<uint64_t>(st.st_nlink);
  status.readOnly = (st.st_mode & S_IWUSR) == 0;
  status.modified = TimeOf(st.st_mtim);
  status.changed = TimeOf(st.st_ctim);
  status.owner = static_cast<uint32_t>(st.st_uid);
}

HostError Filled(int result, const struct stat& st, EntryStatus& status) {
  if (result != 0) {
    const HostError error = LastHostError();
    status = EntryStatus{};
    return error;
  }
  Fill(st, status);
  return {};
}

}  // namespace

HostError StatusOf(Handle handle, EntryStatus& status) {
  struct stat st {};
  return Filled(fstat(DescriptorOf(handle), &st), st, status);
}

HostError StatusAt(Handle base, const char* path, Links links, EntryStatus& status) {
  struct stat st {};
  const int flags = links == Links::kNotFollowed ? AT_SYMLINK_NOFOLLOW : 0;
  return Filled(fstatat(DescriptorOf(base), path, &st, flags), st, status);
}

HostError RemoveEntry(Handle base, const char* path) {
  if (unlinkat(DescriptorOf(base), path, 0) != 0) return LastHostError();
  return {};
}

HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to) {
  if (renameat(DescriptorOf(fromDirectory), from, DescriptorOf(toDirectory), to) != 0) {
    return LastHostError();
  }
  return {};
}

// fstatat and unlinkat on the held directory, neither following a link:
// both are safe in a signal handler.
void RemoveOwnFile(host::Handle directory, const char* name, const host::FileIdentity* identity,
                   const host::FileIdentity* page) noexcept {
  const int held = host::DescriptorOf(directory);
  struct stat st {};
  if (fstatat(held, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  const host::FileIdentity found{static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino)};
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
      (st.st_mode & S_IWUSR) == 0) {
    return;
  }
  if ((identity && found != *identity) || (page && found == *page)) return;
  unlinkat(held, name, 0);
}

}  // namespace host
