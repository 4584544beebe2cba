#include "support/dos/directory_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dos {

LockAttempt WorkingDirectoryLock::TryTake() {
  if (held_) return LockAttempt::kTaken;
  if (handle_ < 0) {
    handle_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle_ < 0) return LockAttempt::kNotAvailable;
  }
  int rc;
  do {
    rc = flock(handle_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    held_ = true;
    return LockAttempt::kTaken;
  }
  return errno == EWOULDBLOCK ? LockAttempt::kHeldElsewhere : LockAttempt::kNotAvailable;
}

void WorkingDirectoryLock::Release() noexcept {
  if (handle_ < 0) return;
  // Closing the only handle gives the lock up.
  close(handle_);
  handle_ = -1;
  held_ = false;
}

}  // namespace dos
