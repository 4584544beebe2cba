#include "host/directories.h"

#include <string.h>

#include "host/files.h"

namespace host {

// The sorted directory: what the host's directory reader tells, packed
// and sorted by name in byte order, the same way on every host.
namespace {

// A sorted directory's blocks, and the place of a record in them: the block
// in the high half, the offset in the low one. A record is its kind byte
// (with the hidden and system attributes in its high bits), the name's
// length in two bytes (a POSIX name is at most 255 bytes, a Windows name
// 255 UTF-16 units, up to three bytes each in UTF-8; a longer one is not
// taken), then the name. Every block has a word to spare
// at its end, so that names are compared a word at a time, the bytes read
// past a name's end masked off.
constexpr size_t kFirstBlockBytes = 2048;
constexpr size_t kMostBlockBytes = size_t{1} << 16;
constexpr size_t kMaxBlocks = size_t{1} << 16;
constexpr size_t kLongestName = 3 * 255;
constexpr size_t kNameInRecord = 3;
constexpr size_t kWord = sizeof(uint64_t);
// A page of records holds a hundred names or so; a directory that has more
// is read on in larger pieces.
constexpr size_t kEntriesInSmallReads = 128;
constexpr size_t kReadBytes = 32 * 1024;

size_t NameLength(const char* record) {
  return static_cast<unsigned char>(record[1]) | size_t{static_cast<unsigned char>(record[2])} << 8;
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
  return lean::View(record + kNameInRecord, NameLength(record));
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
    ToldEntry told;
    while (!error.failed() && reader.Next(told)) {
      const lean::View entry = told.name;
      if (entry == "." || entry == "..") continue;
      const size_t bytes = kNameInRecord + entry.size();
      if (entry.size() > kLongestName || !MakeRoom(bytes)) {
        error = OutOfMemoryError();
        break;
      }
      char* record = blocks_.back() + used_;
      record[0] =
          static_cast<char>(static_cast<unsigned>(told.kind) | (told.hidden ? kHiddenBit : 0) |
                            (told.system ? kSystemBit : 0));
      record[1] = static_cast<char>(entry.size() & 0xFF);
      record[2] = static_cast<char>(entry.size() >> 8);
      memcpy(record + kNameInRecord, entry.data(), entry.size());
      places_.push_back(static_cast<uint32_t>(((blocks_.size() - 1) << 16) | used_));
      used_ += bytes;
      if (places_.size() == kEntriesInSmallReads) {
        larger = new char[kReadBytes];
        reader.ReadInto(larger, kReadBytes);
      }
    }
    if (!error.failed()) error = reader.error();
  }
  delete[] larger;
  if (error.failed()) {
    Release();
    return error;
  }
  lean::Sort(places_, [this](uint32_t a, uint32_t b) {
    const char* x = blocks_[a >> 16] + (a & 0xFFFF);
    const char* y = blocks_[b >> 16] + (b & 0xFFFF);
    return NameBefore(x + kNameInRecord, NameLength(x), y + kNameInRecord, NameLength(y));
  });
  return {};
}

WorkingDirectory WorkingDirectory::Take() {
  // Open for reading where the directory may be read, so that its
  // extended attributes can be read through this handle; else only to name
  // entries by.
  const host::Opened opened =
      host::OpenDirectory(host::kWorkingDirectory, ".", host::DirectoryUse::kReadingOrNaming);
  return WorkingDirectory(opened.handle, opened.error);
}

WorkingDirectory::WorkingDirectory(WorkingDirectory&& other) noexcept
    : handle_(other.handle_), error_(other.error_) {
  other.handle_ = host::kNoHandle;
}

WorkingDirectory::~WorkingDirectory() {
  if (handle_.open()) host::CloseHandle(handle_);
}

DirectoryHandle::~DirectoryHandle() {
  if (handle_.open()) host::CloseHandle(handle_);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (handle_.open()) host::CloseHandle(handle_);
    handle_ = other.handle_;
    other.handle_ = host::kNoHandle;
  }
  return *this;
}

void SyncHeldDirectory(const DirectoryHandle& directory) noexcept {
  // A handle to name entries by cannot be synced: the directory itself is
  // opened for it.
  const host::Opened opened =
      host::OpenDirectory(directory.handle(), ".", host::DirectoryUse::kReading);
  if (!opened.handle.open()) return;
  host::SyncHandle(opened.handle);
  host::CloseHandle(opened.handle);
}

bool SameDirectory(const DirectoryHandle& a, const DirectoryHandle& b) noexcept {
  host::EntryStatus sa, sb;
  return !host::StatusOf(a.handle(), sa).failed() && !host::StatusOf(b.handle(), sb).failed() &&
         sa.identity == sb.identity;
}

}  // namespace host
