#pragma once

// The names in a host directory. The POSIX reader reads them with the
// host's own call for it (getdents64) into a buffer of the reader's: the C
// library's opendir allocates its buffer, and in the lean interpreter that
// first allocation sets up a whole heap, system calls and page faults that
// would cost a listing command a tenth of its time. The Windows reader
// asks FindFirstFileExW and FindNextFileW, one entry at a time.

#include <stddef.h>
#include <stdint.h>

#include "host/entry_status.h"
#include "host/host_error.h"
#include "host/host_handle.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace host {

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

}  // namespace host
