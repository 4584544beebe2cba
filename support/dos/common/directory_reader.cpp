#include "support/dos/common/directory_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dos {
namespace {

// One record as getdents64 writes it: inode (8 bytes), offset (8), record
// length (2), type (1), then the name and its NUL.
constexpr size_t kLengthAt = 16;
constexpr size_t kTypeAt = 18;
constexpr size_t kNameAt = 19;

}  // namespace

DirectoryReader::DirectoryReader(const char* directory) {
  do {
    handle_ = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle_ < 0 && errno == EINTR);
  if (handle_ < 0) error_ = errno;
}

DirectoryReader::~DirectoryReader() {
  if (handle_ >= 0) close(handle_);
}

bool DirectoryReader::Next(lean::View& name, unsigned char& type) {
  if (handle_ < 0) return false;
  if (at_ >= filled_) {
    long got;
    do {
      got = syscall(SYS_getdents64, handle_, buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    // An error ends the reading as the end does, as readdir has it.
    if (got <= 0) return false;
    filled_ = static_cast<size_t>(got);
    at_ = 0;
  }
  const char* record = buffer_ + at_;
  unsigned short length = 0;
  memcpy(&length, record + kLengthAt, sizeof length);
  type = static_cast<unsigned char>(record[kTypeAt]);
  name = lean::View(record + kNameAt);
  at_ += length;
  return true;
}

}  // namespace dos
