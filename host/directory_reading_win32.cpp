#include <string.h>
#include <windows.h>

#include "host/directory_reading.h"
#include "host/host_handle_win32.h"
#include "host/wide_text.h"

namespace host {
namespace {

// The reader's own page holds the entry found last and its name in UTF-8:
// at most 259 UTF-16 units, three bytes each.
constexpr size_t kNameBytes = 3 * MAX_PATH + 1;

WIN32_FIND_DATAW& Found(char* own) { return *reinterpret_cast<WIN32_FIND_DATAW*>(own); }

EntryKind KindOf(const WIN32_FIND_DATAW& found) {
  const DWORD attributes = found.dwFileAttributes;
  // A symbolic link or a junction, not another kind of reparse point; the
  // tag stands in dwReserved0.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
       found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
    return EntryKind::kLink;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kDevice;
  return EntryKind::kFile;
}

}  // namespace

DirectoryReader::DirectoryReader(Handle base, const char* directory) {
  static_assert(sizeof(WIN32_FIND_DATAW) + kNameBytes <= sizeof own_);
  std::wstring pattern;
  if (!WidePathUnder(base, directory, pattern, error_)) return;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &Found(own_),
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." and "..": empty, it has no entry at all.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) error_ = LastHostError();
    return;
  }
  handle_ = HandleOf(search);
  filled_ = 1;  // the first entry waits
}

DirectoryReader::~DirectoryReader() {
  if (handle_.open()) FindClose(NativeOf(handle_));
}

void DirectoryReader::ReadInto(char*, size_t) {}

bool DirectoryReader::Next(ToldEntry& entry) {
  if (!handle_.open()) return false;
  WIN32_FIND_DATAW& found = Found(own_);
  if (filled_ == 0 && !FindNextFileW(NativeOf(handle_), &found)) {
    // Only the end of the listing ends it: any other failure leaves it
    // short, and is the reader's error.
    if (GetLastError() != ERROR_NO_MORE_FILES) error_ = LastHostError();
    return false;
  }
  filled_ = 0;
  // As the name came, a lone surrogate too, so that it finds the entry.
  const std::string utf8 = Utf8FromWide(found.cFileName);
  char* name = own_ + sizeof(WIN32_FIND_DATAW);
  const size_t length = utf8.size() < kNameBytes ? utf8.size() : kNameBytes - 1;
  memcpy(name, utf8.data(), length);
  name[length] = '\0';
  entry.name = lean::View(name, length);
  entry.kind = KindOf(found);
  entry.hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  entry.system = (found.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  return true;
}

}  // namespace host
