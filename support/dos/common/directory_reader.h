#pragma once

// The names in a host directory, read with the host's own call for it
// (getdents64) into a buffer of the reader's. The C library's opendir
// allocates its buffer, and in the lean interpreter that first allocation
// sets up a whole heap: system calls and page faults that would cost a
// listing command a tenth of its time.

#include <stddef.h>

#include "support/lean/text.h"

namespace dos {

class DirectoryReader {
 public:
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

 private:
  int handle_ = -1;
  int error_ = 0;
  size_t filled_ = 0;
  size_t at_ = 0;
  alignas(8) char buffer_[4096];
};

}  // namespace dos
