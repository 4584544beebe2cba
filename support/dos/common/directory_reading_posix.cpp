#include <dirent.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/dos/common/directory_reading.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_handle_posix.h"

namespace host {
namespace {

// One record as getdents64 writes it: inode (8 bytes), offset (8), record
// length (2), type (1), then the name and its NUL.
constexpr size_t kLengthAt = 16;
constexpr size_t kTypeAt = 18;
constexpr size_t kNameAt = 19;

// A sorted directory's blocks, and the place of a record in them: the block
// in the high half, the offset in the low one. A record is its kind byte,
// the name's length in one byte (the host's names are at most 255 bytes; a
// longer one is not taken), then the name. Every block has a word to spare
// at its end, so that names are compared a word at a time, the bytes read
// past a name's end masked off.
constexpr size_t kFirstBlockBytes = 2048;
constexpr size_t kMostBlockBytes = size_t{1} << 16;
constexpr size_t kMaxBlocks = size_t{1} << 16;
constexpr size_t kLongestName = 255;
constexpr size_t kNameInRecord = 2;
constexpr size_t kWord = sizeof(uint64_t);
// A page of records holds a hundred names or so; a directory that has more
// is read on in larger pieces.
constexpr size_t kEntriesInSmallReads = 128;
constexpr size_t kReadBytes = 32 * 1024;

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

// Blocks double in size from the first to the largest a place can reach in.
size_t BlockBytes(size_t index) { return index < 5 ? kFirstBlockBytes << index : kMostBlockBytes; }

// The word at `bytes` with its first byte the most significant, so that
// words compare as their bytes do.
uint64_t WordAt(const char* bytes) {
  uint64_t word = 0;
  memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}

// Byte order, as lean::View compares: a name before every longer name that
// begins with it.
bool NameBefore(const char* a, size_t aSize, const char* b, size_t bSize) {
  const size_t common = aSize < bSize ? aSize : bSize;
  size_t at = 0;
  for (; at + kWord <= common; at += kWord) {
    const uint64_t x = WordAt(a + at);
    const uint64_t y = WordAt(b + at);
    if (x != y) return x < y;
  }
  if (at < common) {
    const uint64_t kept = ~uint64_t{0} << (8 * (kWord - (common - at)));
    const uint64_t x = WordAt(a + at) & kept;
    const uint64_t y = WordAt(b + at) & kept;
    if (x != y) return x < y;
  }
  return aSize < bSize;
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

bool DirectoryReader::Next(lean::View& name, EntryKind& kind) {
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
    // An error ends the reading as the end does, as readdir has it.
    if (got <= 0) return false;
    filled_ = static_cast<size_t>(got);
    at_ = 0;
  }
  const char* record = buffer_ + at_;
  unsigned short length = 0;
  memcpy(&length, record + kLengthAt, sizeof length);
  kind = KindOfType(static_cast<unsigned char>(record[kTypeAt]));
  name = lean::View(record + kNameAt);
  at_ += length;
  return true;
}

SortedDirectory::~SortedDirectory() { Release(); }

void SortedDirectory::Release() {
  for (char* block : blocks_) delete[] block;
  blocks_.clear();
  places_.clear();
  used_ = 0;
}

const char* SortedDirectory::Record(size_t at) const {
  const uint32_t place = places_[at];
  return blocks_[place >> 16] + (place & 0xFFFF);
}

lean::View SortedDirectory::name(size_t at) const {
  const char* record = Record(at);
  return lean::View(record + kNameInRecord, static_cast<unsigned char>(record[1]));
}

bool SortedDirectory::KindTold(size_t at, EntryKind& kind) const {
  const EntryKind entry = told(at);
  if (entry == EntryKind::kUnknown || entry == EntryKind::kLink) return false;
  kind = entry;
  return true;
}

bool SortedDirectory::MakeRoom(size_t bytes) {
  if (!blocks_.empty() && used_ + bytes <= BlockBytes(blocks_.size() - 1)) return true;
  if (blocks_.size() == kMaxBlocks) return false;
  blocks_.push_back(new char[BlockBytes(blocks_.size()) + kWord]);
  used_ = 0;
  return true;
}

HostError SortedDirectory::Read(Handle base, const char* directory) {
  Release();
  char* larger = nullptr;
  HostError error;
  {
    DirectoryReader reader(base, directory);
    error = reader.error();
    lean::View entry;
    EntryKind kind = EntryKind::kUnknown;
    while (!error.failed() && reader.Next(entry, kind)) {
      if (entry == "." || entry == "..") continue;
      const size_t bytes = kNameInRecord + entry.size();
      if (entry.size() > kLongestName || !MakeRoom(bytes)) {
        error = HostError{ENOMEM};
        break;
      }
      char* record = blocks_.back() + used_;
      record[0] = static_cast<char>(kind);
      record[1] = static_cast<char>(entry.size());
      memcpy(record + kNameInRecord, entry.data(), entry.size());
      places_.push_back(static_cast<uint32_t>(((blocks_.size() - 1) << 16) | used_));
      used_ += bytes;
      if (places_.size() == kEntriesInSmallReads) {
        larger = new char[kReadBytes];
        reader.ReadInto(larger, kReadBytes);
      }
    }
  }
  delete[] larger;
  if (error.failed()) {
    Release();
    return error;
  }
  lean::Sort(places_, [this](uint32_t a, uint32_t b) {
    const char* x = blocks_[a >> 16] + (a & 0xFFFF);
    const char* y = blocks_[b >> 16] + (b & 0xFFFF);
    return NameBefore(x + kNameInRecord, static_cast<unsigned char>(x[1]), y + kNameInRecord,
                      static_cast<unsigned char>(y[1]));
  });
  return {};
}

}  // namespace host
