#pragma once

// The names in a host directory. The POSIX reader reads them with the
// host's own call for it (getdents64) into a buffer of the reader's: the C
// library's opendir allocates its buffer, and in the lean interpreter that
// first allocation sets up a whole heap, system calls and page faults that
// would cost a listing command a tenth of its time.

#include <stddef.h>
#include <stdint.h>

#include "support/dos/common/entry_status.h"
#include "support/dos/common/host_error.h"
#include "support/dos/common/host_handle.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace host {

class DirectoryReader {
 public:
  // Reads the directory `directory` names under `base` into a page of its
  // own, enough for a lookup among a few names.
  DirectoryReader(Handle base, const char* directory);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // No failure when the directory is open.
  HostError error() const { return error_; }

  // The next entry ("." and ".." too) and its kind as the directory tells
  // it: kLink for a link, kUnknown where the directory does not tell. False
  // after the last one, or when the host cannot read on. The name is valid
  // until the next call.
  bool Next(lean::View& name, EntryKind& kind);

  // Later reads go into `buffer` (8-byte aligned, at least a page), which
  // the caller keeps until the reader is gone: fewer calls for a large
  // directory. Taken once the entries read so far are used up.
  void ReadInto(char* buffer, size_t size);

 private:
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
// about the length of its names, 2 bytes more per name, and 8 bytes per
// entry while sorting. A small directory takes small blocks and reads of a
// page, so that the lean interpreter's listing of it sets up no heap.
class SortedDirectory {
 public:
  SortedDirectory() = default;
  ~SortedDirectory();
  SortedDirectory(const SortedDirectory&) = delete;
  SortedDirectory& operator=(const SortedDirectory&) = delete;

  // No failure, or the host's error when the directory cannot be opened
  // (and when its names would not fit the places, or one is longer than
  // any the host makes, the host's error for memory that ran out). An error
  // while reading on ends the entries there, as the end does.
  HostError Read(Handle base, const char* directory);

  size_t size() const { return places_.size(); }
  lean::View name(size_t at) const;
  // As the directory tells it (DirectoryReader::Next).
  EntryKind told(size_t at) const { return static_cast<EntryKind>(Record(at)[0]); }
  // The entry's kind, links followed, where the directory tells it; false
  // when it does not (a link, or a file system without kinds): the entry
  // must be looked at.
  bool KindTold(size_t at, EntryKind& kind) const;

 private:
  const char* Record(size_t at) const;
  // Room for a record of `bytes` in the last block; false when the places
  // are used up.
  bool MakeRoom(size_t bytes);
  void Release();

  lean::List<char*> blocks_;
  size_t used_ = 0;  // bytes taken in the last block
  lean::List<uint32_t> places_;
};

}  // namespace host
