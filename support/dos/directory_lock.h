#pragma once

// One run at a time in a working directory: an exclusive lock on the
// directory itself, taken through the run's handle of it (on POSIX), or on
// a lock of the system's named by the directory's identity (on Windows),
// so that no lock file is made in the site.

#include "support/dos/common/host_handle.h"

namespace dos {

enum class LockAttempt {
  kTaken,          // the lock is this process's until released
  kHeldElsewhere,  // another process holds it
  kNotAvailable,   // the directory is not held for reading, or its file system has no locks
};

class WorkingDirectoryLock {
 public:
  // `directory` is the run's handle of its working directory; it stays the
  // caller's. It is never inherited: a command the run starts holds no lock.
  explicit WorkingDirectoryLock(host::Handle directory) : directory_(directory) {}
  ~WorkingDirectoryLock() { Release(); }
  WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
  WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

  // Tries once, without waiting.
  LockAttempt TryTake();
  // Nothing when it is not held.
  void Release() noexcept;

 private:
  host::Handle directory_;
  host::Handle lock_;  // the lock's own handle, where it has one
  bool held_ = false;
};

}  // namespace dos
