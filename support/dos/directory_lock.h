#pragma once

// One run at a time in a working directory: an exclusive lock on the
// directory itself, taken through an open handle of it, so that no lock
// file is made in the site.

namespace dos {

enum class LockAttempt {
  kTaken,          // the lock is this process's until released
  kHeldElsewhere,  // another process holds it
  kNotAvailable,   // the directory cannot be opened or its file system has no locks
};

class WorkingDirectoryLock {
 public:
  WorkingDirectoryLock() = default;
  ~WorkingDirectoryLock() { Release(); }
  WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
  WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

  // Tries once, without waiting. The handle is never inherited: a command
  // the run starts holds no lock.
  LockAttempt TryTake();
  // Nothing when it is not held.
  void Release() noexcept;

 private:
  int handle_ = -1;
  bool held_ = false;
};

}  // namespace dos
