// One run at a time in a directory: a named mutex of the system's, named by
// the directory's volume serial number and file id, so that every name of
// the directory comes to one lock and no lock file is made in the site.
// The mutex goes with the process that holds it, however it ends.

#include <windows.h>

// After windows.h, which it needs.
#include <sddl.h>

#include <cstdio>
#include <cwchar>

#include "host/directory_lock.h"
#include "host/entry_status.h"
#include "host/host_handle_win32.h"

namespace host {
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
