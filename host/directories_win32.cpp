#include <string.h>
#include <windows.h>

#include "host/directories.h"
#include "host/files.h"
#include "host/names.h"
#include "host/win32.h"

// After windows.h, which it needs.
#include <sddl.h>

#include <cstdio>
#include <cwchar>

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

// Where a name really leads: a link is resolved by the host itself, which
// tells where the file it opens through the link stands.
namespace {

host::Walk Failed(host::HostError error) {
  host::Walk walk;
  walk.error = error;
  return walk;
}

host::Walk HoldIn(host::Handle base, lean::View path) {
  const host::Opened opened =
      host::OpenDirectory(base, host::ParentOfHostPath(path).c_str(), host::DirectoryUse::kNaming);
  if (!opened.handle.open()) return Failed(opened.error);
  host::Walk walk;
  walk.directory = opened.handle;
  walk.name = host::LastComponentOfHostPath(path);
  return walk;
}

}  // namespace

host::Walk HoldEntryAt(host::Handle base, lean::View path) {
  const lean::Text named(path);
  host::EntryStatus status;
  if (const host::HostError error =
          host::StatusAt(base, named.c_str(), host::Links::kNotFollowed, status);
      error.failed()) {
    return Failed(error);
  }
  if (status.kind != host::EntryKind::kLink) return HoldIn(base, path);
  std::wstring wide;
  host::HostError error;
  if (!host::WidePathUnder(base, named.c_str(), wide, error)) return Failed(error);
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(host::LastHostError());
  std::wstring target;
  const bool told = host::PathOfHandle(file, target, error);
  ::CloseHandle(file);
  if (!told) return Failed(error);
  return HoldIn(host::kWorkingDirectory, host::Utf8FromWide(target));
}

// One run at a time in a directory: a named mutex of the system's, named by
// the directory's volume serial number and file id, so that every name of
// the directory comes to one lock and no lock file is made in the site.
// The mutex goes with the process that holds it, however it ends.
namespace {

// Every user's runs in one directory share one lock: the rights to wait
// for the mutex and to release it, and no more.
constexpr DWORD kLockRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;

HANDLE OpenLock(const host::FileIdentity& identity) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\tallyup-%016llx-%016llx",
                static_cast<unsigned long long>(identity.volume),
                static_cast<unsigned long long>(identity.file));
  // Everyone may wait for it and release it, with no other right.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:(A;;0x00100001;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const HANDLE lock = CreateMutexExW(&attributes, name, 0, kLockRights);
  LocalFree(descriptor);
  return lock;
}

}  // namespace

LockAttempt WorkingDirectoryLock::TryTake() {
  if (held_) return LockAttempt::kTaken;
  if (!directory_.open()) return LockAttempt::kNotAvailable;
  host::EntryStatus status;
  if (host::StatusOf(directory_, status).failed()) return LockAttempt::kNotAvailable;
  const HANDLE lock = OpenLock(status.identity);
  if (lock == nullptr) return LockAttempt::kNotAvailable;
  // An abandoned mutex is one whose run ended without giving it back.
  const DWORD waited = WaitForSingleObject(lock, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    lock_ = host::HandleOf(lock);
    held_ = true;
    return LockAttempt::kTaken;
  }
  ::CloseHandle(lock);
  return waited == WAIT_TIMEOUT ? LockAttempt::kHeldElsewhere : LockAttempt::kNotAvailable;
}

void WorkingDirectoryLock::Release() noexcept {
  if (!held_) return;
  ReleaseMutex(host::NativeOf(lock_));
  ::CloseHandle(host::NativeOf(lock_));
  lock_ = host::kNoHandle;
  held_ = false;
}

}  // namespace host
