#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/directories.h"
#include "host/files.h"
#include "host/names.h"
#include "host/posix.h"

namespace host {

namespace {

// One record as getdents64 writes it: inode (8 bytes), offset (8), record
// length (2), type (1), then the name and its NUL.
constexpr size_t kLengthAt = 16;
constexpr size_t kTypeAt = 18;
constexpr size_t kNameAt = 19;

EntryKind KindOfType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::kFile;
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_LNK:
      return EntryKind::kLink;
    case DT_CHR:
      return EntryKind::kDevice;
    case DT_FIFO:
      return EntryKind::kPipe;
    case DT_SOCK:
      return EntryKind::kSocket;
    case DT_BLK:
      return EntryKind::kOther;
    default:
      return EntryKind::kUnknown;
  }
}

}  // namespace

DirectoryReader::DirectoryReader(Handle base, const char* directory) {
  const Opened opened = OpenDirectory(base, directory, DirectoryUse::kReading);
  handle_ = opened.handle;
  error_ = opened.error;
}

DirectoryReader::~DirectoryReader() {
  if (handle_.open()) CloseHandle(handle_);
}

void DirectoryReader::ReadInto(char* buffer, size_t size) {
  nextBuffer_ = buffer;
  nextSize_ = size;
}

bool DirectoryReader::Next(ToldEntry& entry) {
  if (!handle_.open()) return false;
  if (at_ >= filled_) {
    if (nextBuffer_ != nullptr) {
      buffer_ = nextBuffer_;
      size_ = nextSize_;
      nextBuffer_ = nullptr;
    }
    long got;
    do {
      got = syscall(SYS_getdents64, DescriptorOf(handle_), buffer_, size_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) error_ = HostError{errno};
    if (got <= 0) return false;
    filled_ = static_cast<size_t>(got);
    at_ = 0;
  }
  const char* record = buffer_ + at_;
  unsigned short length = 0;
  memcpy(&length, record + kLengthAt, sizeof length);
  entry.kind = KindOfType(static_cast<unsigned char>(record[kTypeAt]));
  entry.name = lean::View(record + kNameAt);
  entry.hidden = IsHiddenName(entry.name);
  at_ += length;
  return true;
}

// Where a name really leads: the path walked one component at a time over
// the run's own ground, every link resolved from the directory it stands
// in, the last one included.
host::Walk HoldEntryAt(host::Handle base, lean::View path) {
  return host::WalkPath(base, path, host::LastLink::kFollowed);
}

// One run at a time in a working directory: an exclusive lock on the file
// .tallyup.lock in it. Whoever can open a file can lock it, and whoever can
// read a directory can open the directory itself: the file is made open to
// those who may write the directory, and to nobody else, so that a reader
// of the site can neither open nor hold it.
namespace {

// Opened for reading alone: a handle that can take the lock and do nothing
// else, never through a link, and without waiting (a named pipe there).
constexpr int kLockFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Enough for a lock file that others remove and make again meanwhile.
constexpr int kTries = 8;

// The lock file's permissions: its owner's, and its group's and others'
// where they may write the directory.
mode_t LockMode(const struct stat& directory) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if (directory.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  if (directory.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
  return mode;
}

int OpenAt(int directory, int flags, mode_t mode) {
  int handle;
  do {
    handle = openat(directory, kLockFileName, flags, mode);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

// The lock's handle while it is held, which every child gets as its
// standard input.
int g_childrenInput = -1;

}  // namespace

void SetChildrenInput(int handle) { g_childrenInput = handle; }

int ChildrenInput() { return g_childrenInput; }

LockAttempt WorkingDirectoryLock::TryTake() {
  if (held_) return LockAttempt::kTaken;
  if (!directory_.open()) return LockAttempt::kNotAvailable;
  const int directory = host::DescriptorOf(directory_);
  struct stat site {};
  if (fstat(directory, &site) != 0) return LockAttempt::kNotAvailable;
  const mode_t mode = LockMode(site);
  for (int tries = 0; tries < kTries; ++tries) {
    bool made = true;
    int lock = OpenAt(directory, kLockFlags | O_CREAT | O_EXCL, mode);
    if (lock < 0 && errno == EEXIST) {
      made = false;
      lock = OpenAt(directory, kLockFlags, 0);
      if (lock < 0 && errno == ENOENT) continue;  // removed meanwhile
    }
    if (lock < 0) {
      // A directory that takes no new name takes none of the run's files
      // either: the run goes on as it would without locks.
      if (made && errno != EMFILE && errno != ENFILE) return LockAttempt::kNotAvailable;
      error_ = host::LastHostError();
      return LockAttempt::kRefused;
    }
    struct stat file {};
    if (fstat(lock, &file) != 0 || !S_ISREG(file.st_mode)) {
      error_ = host::HostError{S_ISDIR(file.st_mode) ? EISDIR : EACCES};
      close(lock);
      return LockAttempt::kRefused;
    }
    // Its owner may always open it: for root, whose directory only root may
    // write, one of another user's (left by a former owner of the
    // directory, say) would let that user hold every run back.
    if (geteuid() == 0 && file.st_uid != 0) {
      foreignOwner_ = file.st_uid;
      error_ = host::HostError{EACCES};
      close(lock);
      return LockAttempt::kRefused;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      close(lock);
      if (why == EWOULDBLOCK) return LockAttempt::kHeldElsewhere;
      if (why == EINTR) continue;
      return LockAttempt::kNotAvailable;  // a file system without locks
    }
    // The lock counts only on the file that has the name now: one that was
    // removed or replaced since it was opened locks nothing another run
    // would open.
    struct stat named {};
    if (fstatat(directory, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != file.st_dev || named.st_ino != file.st_ino) {
      close(lock);
      continue;
    }
    // The run's own lock file follows the directory: the group that may
    // write it, the permissions of those who may.
    if (made && (site.st_mode & S_IWGRP) && file.st_gid != site.st_gid) {
      if (fchown(lock, static_cast<uid_t>(-1), site.st_gid) != 0) {
        // A user outside the directory's group leaves its own group.
      }
    }
    if ((file.st_uid == geteuid() || geteuid() == 0) && (file.st_mode & 07777) != mode) {
      if (fchmod(lock, mode) != 0) {
        // A file system without permissions keeps the file as it is.
      }
    }
    lock_ = host::HandleOf(lock);
    held_ = true;
    SetChildrenInput(lock);
    return LockAttempt::kTaken;
  }
  error_ = host::HostError{EAGAIN};
  return LockAttempt::kRefused;
}

void WorkingDirectoryLock::Release() noexcept {
  if (!held_) return;
  // Closed, not unlocked: a child given the handle keeps the lock on.
  SetChildrenInput(-1);
  close(host::DescriptorOf(lock_));
  lock_ = host::kNoHandle;
  held_ = false;
}

}  // namespace host
