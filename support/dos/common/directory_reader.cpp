#include "support/dos/common/directory_reader.h"

#include <dirent.h>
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

// A sorted directory's blocks, and the place of a record in them: the block
// in the high half, the offset in the low one. A record is its type byte,
// the name's length in two bytes, then the name, padded with NULs (at least
// one) to a whole number of words so that names are compared a word at a
// time. A name of more than the first block (the host's names are at most
// 255 bytes) is not taken.
constexpr size_t kFirstBlockBytes = 2048;
constexpr size_t kMostBlockBytes = size_t{1} << 16;
constexpr size_t kMaxBlocks = size_t{1} << 16;
// A page of records holds a hundred names or so; a directory that has more
// is read on in larger pieces.
constexpr size_t kEntriesInSmallReads = 128;
constexpr size_t kReadBytes = 32 * 1024;
constexpr size_t kWord = sizeof(uint64_t);
constexpr size_t kNameInRecord = 3;

size_t PaddedLength(size_t nameLength) { return (nameLength / kWord + 1) * kWord; }

// Blocks double in size from the first to the largest a place can reach in.
size_t BlockBytes(size_t index) { return index < 5 ? kFirstBlockBytes << index : kMostBlockBytes; }

// The word at `bytes` with its first byte the most significant, so that
// words compare as their bytes do.
uint64_t WordAt(const char* bytes) {
  uint64_t word = 0;
  memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}

bool HoldsNul(uint64_t word) {
  return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}

// Byte order, as lean::View compares: a name before every longer name that
// begins with it. Names hold no NUL, so the padding ends the shorter one
// first, and two words alike that hold a NUL end two names alike.
bool NameBefore(const char* a, const char* b) {
  for (;; a += kWord, b += kWord) {
    const uint64_t x = WordAt(a);
    const uint64_t y = WordAt(b);
    if (x != y) return x < y;
    if (HoldsNul(x)) return false;
  }
}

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

void DirectoryReader::ReadInto(char* buffer, size_t size) {
  nextBuffer_ = buffer;
  nextSize_ = size;
}

bool DirectoryReader::Next(lean::View& name, unsigned char& type) {
  if (handle_ < 0) return false;
  if (at_ >= filled_) {
    if (nextBuffer_ != nullptr) {
      buffer_ = nextBuffer_;
      size_ = nextSize_;
      nextBuffer_ = nullptr;
    }
    long got;
    do {
      got = syscall(SYS_getdents64, handle_, buffer_, size_);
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
  uint16_t length = 0;
  memcpy(&length, record + 1, sizeof length);
  return lean::View(record + kNameInRecord, length);
}

bool SortedDirectory::KindTold(size_t at, EntryKind& kind) const {
  const unsigned char told = type(at);
  if (told == DT_UNKNOWN || told == DT_LNK) return false;
  kind = KindOfMode(DTTOIF(told));
  return true;
}

bool SortedDirectory::MakeRoom(size_t bytes) {
  if (bytes > kFirstBlockBytes) return false;
  if (!blocks_.empty() && used_ + bytes <= BlockBytes(blocks_.size() - 1)) return true;
  if (blocks_.size() == kMaxBlocks) return false;
  blocks_.push_back(new char[BlockBytes(blocks_.size())]);
  used_ = 0;
  return true;
}

int SortedDirectory::Read(const char* directory) {
  Release();
  char* larger = nullptr;
  int error = 0;
  {
    DirectoryReader reader(directory);
    error = reader.error();
    lean::View entry;
    unsigned char type = 0;
    while (error == 0 && reader.Next(entry, type)) {
      if (entry == "." || entry == "..") continue;
      const size_t padded = PaddedLength(entry.size());
      const size_t bytes = kNameInRecord + padded;
      if (!MakeRoom(bytes)) {
        error = ENOMEM;
        break;
      }
      char* record = blocks_.back() + used_;
      const uint16_t length = static_cast<uint16_t>(entry.size());
      record[0] = static_cast<char>(type);
      memcpy(record + 1, &length, sizeof length);
      memcpy(record + kNameInRecord, entry.data(), entry.size());
      memset(record + kNameInRecord + entry.size(), '\0', padded - entry.size());
      places_.push_back(static_cast<uint32_t>(((blocks_.size() - 1) << 16) | used_));
      used_ += bytes;
      if (places_.size() == kEntriesInSmallReads) {
        larger = new char[kReadBytes];
        reader.ReadInto(larger, kReadBytes);
      }
    }
  }
  delete[] larger;
  if (error != 0) {
    Release();
    return error;
  }
  lean::Sort(places_, [this](uint32_t a, uint32_t b) {
    return NameBefore(blocks_[a >> 16] + (a & 0xFFFF) + kNameInRecord,
                      blocks_[b >> 16] + (b & 0xFFFF) + kNameInRecord);
  });
  return 0;
}

}  // namespace dos
