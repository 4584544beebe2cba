#pragma once

// The names in a host directory, read with the host's own call for it
// (getdents64) into a buffer of the reader's. The C library's opendir
// allocates its buffer, and in the lean interpreter that first allocation
// sets up a whole heap: system calls and page faults that would cost a
// listing command a tenth of its time.

#include <stddef.h>
#include <stdint.h>

#include "support/dos/common/host_handles.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace dos {

class DirectoryReader {
 public:
  // Reads into a page of its own, enough for a lookup among a few names.
  explicit DirectoryReader(const char* directory);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // 0 when the directory is open, otherwise the host's errno.
  int error() const { return error_; }

  // The next entry ("." and ".." too) and its type as the directory tells it
  // (a DT_ value; DT_UNKNOWN when it does not); false after the last one, or
  // when the host cannot read on. The name is valid until the next call.
  bool Next(lean::View& name, unsigned char& type);

  // Later reads go into `buffer` (8-byte aligned, at least a page), which
  // the caller keeps until the reader is gone: fewer calls for a large
  // directory. Taken once the records read so far are used up.
  void ReadInto(char* buffer, size_t size);

 private:
  int handle_ = -1;
  int error_ = 0;
  char* buffer_ = own_;
  size_t size_ = sizeof own_;
  char* nextBuffer_ = nullptr;
  size_t nextSize_ = 0;
  size_t filled_ = 0;
  size_t at_ = 0;
  alignas(8) char own_[4096];
};

// The entries of a host directory read whole, "." and ".." left out, and
// sorted by name in byte order, each with the type the directory tells.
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

  // 0, or the host's errno when the directory cannot be opened (ENOMEM
  // when its names would not fit the places, or one is longer than any the
  // host makes). An error while reading on ends the entries there, as
  // readdir has it.
  int Read(const char* directory);

  size_t size() const { return places_.size(); }
  lean::View name(size_t at) const;
  // A DT_ value; DT_UNKNOWN when the directory does not tell.
  unsigned char type(size_t at) const { return static_cast<unsigned char>(Record(at)[0]); }
  // The entry's kind as the directory tells it; false when it does not (a
  // link, or a file system without types): the entry must be looked at.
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

}  // namespace dos
