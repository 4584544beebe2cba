#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/directory_reading.h"
#include "host/file_handles.h"
#include "host/host_handle_posix.h"
#include "host/host_paths.h"

namespace host {
namespace {

// One record as getdents64 writes it: inode (8 bytes), offset (8), record
// length (2), type (1), then the name and its NUL.
constexpr size_t kLengthAt = 16;
constexpr size_t kTypeAt = 18;
constexpr size_t kNameAt = 19;

EntryKind KindOfType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::kFile;
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_LNK:
      return EntryKind::kLink;
    case DT_CHR:
      return EntryKind::kDevice;
    case DT_FIFO:
      return EntryKind::kPipe;
    case DT_SOCK:
      return EntryKind::kSocket;
    case DT_BLK:
      return EntryKind::kOther;
    default:
      return EntryKind::kUnknown;
  }
}

}  // namespace

DirectoryReader::DirectoryReader(Handle base, const char* directory) {
  const Opened opened = OpenDirectory(base, directory, DirectoryUse::kReading);
  handle_ = opened.handle;
  error_ = opened.error;
}

DirectoryReader::~DirectoryReader() {
  if (handle_.open()) CloseHandle(handle_);
}

void DirectoryReader::ReadInto(char* buffer, size_t size) {
  nextBuffer_ = buffer;
  nextSize_ = size;
}

bool DirectoryReader::Next(ToldEntry& entry) {
  if (!handle_.open()) return false;
  if (at_ >= filled_) {
    if (nextBuffer_ != nullptr) {
      buffer_ = nextBuffer_;
      size_ = nextSize_;
      nextBuffer_ = nullptr;
    }
    long got;
    do {
      got = syscall(SYS_getdents64, DescriptorOf(handle_), buffer_, size_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) error_ = HostError{errno};
    if (got <= 0) return false;
    filled_ = static_cast<size_t>(got);
    at_ = 0;
  }
  const char* record = buffer_ + at_;
  unsigned short length = 0;
  memcpy(&length, record + kLengthAt, sizeof length);
  entry.kind = KindOfType(static_cast<unsigned char>(record[kTypeAt]));
  entry.name = lean::View(record + kNameAt);
  entry.hidden = IsHiddenName(entry.name);
  at_ += length;
  return true;
}

}  // namespace host
