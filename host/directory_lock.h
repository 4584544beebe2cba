#pragma once

// One run at a time in a working directory. On POSIX: an exclusive lock on
// the file .tallyup.lock in the directory, reached through the run's handle
// of it and made there by the first run, open only to the users who may
// write the directory (and root), so that a mere reader of the site cannot
// hold runs back; the file stays. Root takes no lock file of another user's. On Windows: a lock of
// the system's named by the directory's identity, so that no lock file is made in the site.

#include "host/entry_status.h"
#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

// The lock file's name in the working directory, where the host has one.
inline constexpr const char* kLockFileName = ".tallyup.lock";

enum class LockAttempt {
  kTaken,          // the lock is this process's until released
  kHeldElsewhere,  // another process holds it
  kNotAvailable,   // the directory has no lock to take: not held, not writable, no locks
  kRefused,        // the lock's name is taken by what the run may not lock (error() says why)
};

class WorkingDirectoryLock {
 public:
  // `directory` is the run's handle of its working directory; it stays the
  // caller's.
  explicit WorkingDirectoryLock(host::Handle directory) : directory_(directory) {}
  ~WorkingDirectoryLock() { Release(); }
  WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
  WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

  // Tries once, without waiting.
  LockAttempt TryTake();
  // Nothing when it is not held. On POSIX the lock goes with the last
  // handle of it: a child that was given it holds the directory until it
  // ends too.
  void Release() noexcept;

  // The lock's own handle while it is held. On POSIX it is open for reading
  // alone, on an empty file, so that a child may be given it without being
  // given anything else; it is not inherited unless the child's start
  // passes it on.
  host::Handle handle() const { return held_ ? lock_ : host::kNoHandle; }
  // Why the lock was refused; for root, whose it is where it is another
  // user's file (host::kUnknownOwner otherwise).
  host::HostError error() const { return error_; }
  unsigned foreignOwner() const { return foreignOwner_; }

 private:
  host::Handle directory_;
  host::Handle lock_;  // the lock's own handle, where it has one
  bool held_ = false;
  host::HostError error_;
  unsigned foreignOwner_ = host::kUnknownOwner;
};

}  // namespace host
