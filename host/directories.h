#pragma once

// The host's directories: the names in one, the working directory held
// from the start of a run, directories held by handle so that what a run
// later reaches is what it opened, and the working directory's lock, one
// run at a time.

#include <stddef.h>
#include <stdint.h>

#include "host/errors.h"
#include "host/files.h"
#include "host/rights.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace host {

// The names in a host directory. The POSIX reader reads them with the
// host's own call for it (getdents64) into a buffer of the reader's: the C
// library's opendir allocates its buffer, and in the lean interpreter that
// first allocation sets up a whole heap, system calls and page faults that
// would cost a listing command a tenth of its time. The Windows reader
// asks FindFirstFileExW and FindNextFileW, one entry at a time.

// What a directory tells of one of its entries.
struct ToldEntry {
  lean::View name;  // valid until the next entry is read
  // kLink for a link, kUnknown where the directory does not tell.
  EntryKind kind = EntryKind::kUnknown;
  // DOS's hidden and system attributes: on POSIX a name that begins with
  // '.' is hidden and no entry is a system one; on Windows they are the
  // entry's own attributes.
  bool hidden = false;
  bool system = false;
};

class DirectoryReader {
 public:
  // Reads the directory `directory` names under `base` into a page of its
  // own, enough for a lookup among a few names.
  DirectoryReader(Handle base, const char* directory);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // No failure when the directory is open and read so far; once Next has
  // said false, a failure is why the host could not read on, and the
  // entries were cut short.
  HostError error() const { return error_; }

  // The next entry ("." and ".." too, where the host lists them) as the
  // directory tells it. False after the last one, or when the host cannot
  // read on (error() then says why).
  bool Next(ToldEntry& entry);

  // Later reads go into `buffer` (8-byte aligned, at least a page), which
  // the caller keeps until the reader is gone: fewer calls for a large
  // directory. Taken once the entries read so far are used up. The Windows
  // reader needs none: the host fetches a large directory in large pieces
  // itself.
  void ReadInto(char* buffer, size_t size);

 private:
  // On Windows: the search's handle, and the entry found last with its name
  // in UTF-8 in `own_`.
  Handle handle_;
  HostError error_;
  char* buffer_ = own_;
  size_t size_ = sizeof own_;
  char* nextBuffer_ = nullptr;
  size_t nextSize_ = 0;
  size_t filled_ = 0;
  size_t at_ = 0;
  alignas(8) char own_[4096];
};

// The entries of a host directory read whole, "." and ".." left out, and
// sorted by name in byte order, each with the kind the directory tells.
// The names are packed into blocks with a few bytes of their own each, and
// an entry is found by a 4-byte place: a directory of 100,000 entries costs
// about the length of its names, 3 bytes more per name, and 8 bytes per
// entry while sorting. A small directory takes small blocks and reads of a
// page, so that the lean interpreter's listing of it sets up no heap.
class SortedDirectory {
 public:
  SortedDirectory() = default;
  ~SortedDirectory();
  SortedDirectory(const SortedDirectory&) = delete;
  SortedDirectory& operator=(const SortedDirectory&) = delete;

  // No failure, or the host's error when the directory cannot be opened
  // or read to its end (and when its names would not fit the places, or
  // one is longer than any the host makes, the host's error for memory that
  // ran out): then there are no entries, never a part of them.
  HostError Read(Handle base, const char* directory);

  size_t size() const { return places_.size(); }
  lean::View name(size_t at) const;
  // As the directory tells it (DirectoryReader::Next).
  EntryKind told(size_t at) const { return static_cast<EntryKind>(FirstByte(at) & kKindBits); }
  bool hidden(size_t at) const { return (FirstByte(at) & kHiddenBit) != 0; }
  bool system(size_t at) const { return (FirstByte(at) & kSystemBit) != 0; }
  // The entry's kind, links followed, where the directory tells it; false
  // when it does not (a link, or a file system without kinds): the entry
  // must be looked at.
  bool KindTold(size_t at, EntryKind& kind) const;

 private:
  // A record's first byte: the kind told, and the two attributes.
  static constexpr unsigned kKindBits = 0x3F;
  static constexpr unsigned kHiddenBit = 0x40;
  static constexpr unsigned kSystemBit = 0x80;

  const char* Record(size_t at) const;
  unsigned FirstByte(size_t at) const { return static_cast<unsigned char>(Record(at)[0]); }
  // Room for a record of `bytes` in the last block; false when the places
  // are used up.
  bool MakeRoom(size_t bytes);
  void Release();

  lean::List<char*> blocks_;
  size_t used_ = 0;  // bytes taken in the last block
  lean::List<uint32_t> places_;
};

// The working directory, held by a handle from the start of a run: every
// file of the run is reached from it, so that renaming the directory or
// putting a link in its place changes nothing the run touches, and the
// command interpreter starts in it.

class WorkingDirectory {
 public:
  // Takes the process's working directory. Never fails: a directory that
  // cannot be held (a descriptor limit, say) keeps the host's error.
  static WorkingDirectory Take();

  WorkingDirectory(WorkingDirectory&& other) noexcept;
  WorkingDirectory& operator=(WorkingDirectory&&) = delete;
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory();

  bool held() const { return handle_.open(); }
  host::Handle handle() const { return handle_; }
  host::HostError error() const { return error_; }

 private:
  WorkingDirectory(host::Handle handle, host::HostError error) : handle_(handle), error_(error) {}

  host::Handle handle_;
  host::HostError error_;
};

// Files and directories held by handle from the moment a run opens them, so
// that what it later checks, renames or changes is what it opened: whoever
// renames or links names in the directory meanwhile cannot send the run to
// another file. A failure answers the host's error.

// A directory, held open.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  explicit DirectoryHandle(host::Handle handle) : handle_(handle) {}
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = host::kNoHandle;
  }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  bool held() const { return handle_.open(); }
  host::Handle handle() const { return handle_; }

 private:
  host::Handle handle_;
};

// Where what `path` under `base` names really stands: the directory that
// holds its entry (held, the caller's to close) and the entry's name, every
// symbolic link on the way resolved, the last one included, each from the
// directory it stands in. The way is the run's own ground: a step the
// ground rules refuse ends the walk with the refusal (rights.h).
host::Walk HoldEntryAt(host::Handle base, lean::View path);

// Asks the host to put the directory's entries on stable storage (after a
// rename in it). A failure is not reported: the rename has been made and
// every reader sees it; what a failed sync risks is that a crash soon after
// brings back the entry as it was before.
void SyncHeldDirectory(const DirectoryHandle& directory) noexcept;

// Whether two handles hold the same directory; false when the host cannot
// tell.
bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b) noexcept;

// One run at a time in a working directory. On POSIX: an exclusive lock on
// the file .tallyup.lock in the directory, reached through the run's handle
// of it and made there by the first run, open only to the users who may
// write the directory (and root), so that a mere reader of the site cannot
// hold runs back; the file stays. Root takes no lock file of another user's. On Windows: a lock of
// the system's named by the directory's identity, so that no lock file is made in the site.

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
