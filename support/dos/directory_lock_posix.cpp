#include <sys/file.h>

#include "support/dos/common/host_handle_posix.h"
#include "support/dos/directory_lock.h"

namespace dos {

LockAttempt WorkingDirectoryLock::TryTake() {
  if (held_) return LockAttempt::kTaken;
  if (!directory_.open()) return LockAttempt::kNotAvailable;
  int rc;
  do {
    rc = flock(host::DescriptorOf(directory_), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    held_ = true;
    return LockAttempt::kTaken;
  }
  // A handle only to name entries by (EBADF) cannot be locked.
  return errno == EWOULDBLOCK ? LockAttempt::kHeldElsewhere : LockAttempt::kNotAvailable;
}

void WorkingDirectoryLock::Release() noexcept {
  if (!held_) return;
  flock(host::DescriptorOf(directory_), LOCK_UN);
  held_ = false;
}

}  // namespace dos
