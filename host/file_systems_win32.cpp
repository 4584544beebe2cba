#include <windows.h>

#include <string>
#include <vector>

#include "host/file_systems.h"
#include "host/win32.h"

namespace host {

namespace {

// Besides the data, a write may make a file system take clusters of its
// own (index and metadata): free space is trusted only this far short of
// its end.
constexpr std::uint64_t kMargin = std::uint64_t{4} << 20;

}  // namespace

// Windows has no file size limit of a process's; the space free to this
// user is what its disk quota leaves as well.
std::uint64_t RoomToGrow(host::Handle file) noexcept {
  try {
    std::wstring path;
    host::HostError error;
    if (!host::PathOfHandle(host::NativeOf(file), path, error)) return 0;
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return 0;
    path.resize(separator + 1);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(host::LongPathForm(path).c_str(), &available, nullptr, nullptr)) {
      return 0;
    }
    return available.QuadPart > kMargin ? available.QuadPart - kMargin : 0;
  } catch (...) {
    return 0;  // no memory for the path: the host cannot be asked
  }
}

// Windows counts no inodes; the space is the one free to this user.
NoRoom WhyNoNewFile(host::Handle directory) noexcept {
  const HANDLE handle = host::NativeOf(directory);
  DWORD flags = 0;
  if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME) != 0) {
    return NoRoom::kReadOnly;
  }
  try {
    std::wstring path;
    host::HostError error;
    if (!host::PathOfHandle(handle, path, error)) return NoRoom::kNone;
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(host::LongPathForm(path).c_str(), &available, nullptr, nullptr) &&
        available.QuadPart == 0) {
      return NoRoom::kNoFreeSpace;
    }
  } catch (...) {
  }
  return NoRoom::kNone;
}

// The page's security descriptor (its owner, its group and its access
// list, inherited entries and protection as they are) and its plain
// attributes go over to the new page, byte for byte: the rename that
// follows keeps them, as it keeps any file's.
namespace {

constexpr SECURITY_INFORMATION kCarried =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
// What a file has beyond its bytes and its read-only flag, which the page
// cannot have here: it would have been refused before.
constexpr DWORD kPlainAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

host::HostError SecurityOf(HANDLE file, SECURITY_INFORMATION parts, std::vector<char>& descriptor) {
  DWORD needed = 0;
  GetKernelObjectSecurity(file, parts, nullptr, 0, &needed);
  descriptor.assign(needed, 0);
  if (needed == 0 || !GetKernelObjectSecurity(file, parts, descriptor.data(), needed, &needed)) {
    return host::LastHostError();
  }
  return {};
}

PSID OwnerOf(std::vector<char>& descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted);
  return owner;
}

// A refusal: the process may not give the new page that owner or access
// list, and so the new page must not take the page's place.
bool Refusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_OWNER ||
         error == ERROR_PRIVILEGE_NOT_HELD;
}

// Giving a file another user's owner takes the restore privilege. A token
// that holds it (an administrator's, a backup operator's) has it disabled
// until it is asked for: it is enabled here for as long as this lives, for
// the one change of owner, and then put back as it was. Where the token
// does not hold it, nothing changes, and the host refuses the owner.
class RestorePrivilege {
 public:
  RestorePrivilege() {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token_.out())) {
      return;
    }
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &wanted.Privileges[0].Luid)) {
      return;
    }
    DWORD size = 0;
    // ERROR_NOT_ALL_ASSIGNED: the token does not hold it. Where it was
    // enabled already, the state before names nothing to put back.
    adjusted_ =
        AdjustTokenPrivileges(token_.get(), FALSE, &wanted, sizeof before_, &before_, &size) &&
        GetLastError() == ERROR_SUCCESS;
  }
  ~RestorePrivilege() {
    if (adjusted_) AdjustTokenPrivileges(token_.get(), FALSE, &before_, 0, nullptr, nullptr);
  }
  RestorePrivilege(const RestorePrivilege&) = delete;
  RestorePrivilege& operator=(const RestorePrivilege&) = delete;

 private:
  host::OwnedHandle token_;
  TOKEN_PRIVILEGES before_{};
  bool adjusted_ = false;
};

host::HostError SetSecurity(HANDLE file, SECURITY_INFORMATION parts, std::vector<char>& descriptor,
                            bool& set) {
  set = SetKernelObjectSecurity(file, parts, descriptor.data());
  if (set || Refusal(GetLastError())) return {};
  return host::LastHostError();
}

}  // namespace

// Windows has a creation time, but gives a file made under a name removed
// moments before the removed file's own (file system tunneling): every
// listing made after a delete would seem older than its pass.
std::optional<host::EntryTime> BirthTimeOf(host::Handle) { return std::nullopt; }

host::HostError CheckRemovalRights(host::Handle base, const char* path, bool& forbidden) {
  forbidden = false;
  // The right to remove the entry itself (a link, not what it leads to).
  // Another process that holds it without sharing its deletion keeps it
  // only for as long as it holds it: the replacement waits for that.
  std::wstring wide;
  host::HostError error;
  if (!host::WidePathUnder(base, path, wide, error)) return error;
  const HANDLE entry =
      CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return {};
    return host::LastHostError();
  }
  ::CloseHandle(entry);
  return {};
}

host::HostError CarryAttributes(host::Handle fromFile, host::Handle toFile, bool& carried) {
  carried = false;
  const HANDLE from = host::NativeOf(fromFile);
  std::vector<char> wanted;
  if (const host::HostError error = SecurityOf(from, kCarried, wanted); error.failed()) {
    return error;
  }
  FILE_BASIC_INFO source{};
  if (!GetFileInformationByHandleEx(from, FileBasicInfo, &source, sizeof source)) {
    return host::LastHostError();
  }
  // The new page is held for reading; its descriptor is set through a
  // handle of its own with the rights for that.
  const host::OwnedHandle to(ReOpenFile(
      host::NativeOf(toFile),
      READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (!to) {
    if (Refusal(GetLastError())) return {};
    return host::LastHostError();
  }
  // The owner is given only where it differs: a process may keep a file's
  // owner, but give a file another user's only with the restore privilege.
  std::vector<char> present;
  if (const host::HostError error = SecurityOf(to.get(), OWNER_SECURITY_INFORMATION, present);
      error.failed()) {
    return error;
  }
  const PSID owner = OwnerOf(wanted);
  const PSID own = OwnerOf(present);
  bool set = false;
  if (owner != nullptr && own != nullptr && EqualSid(owner, own)) {
    if (const host::HostError error =
            SetSecurity(to.get(), kCarried & ~OWNER_SECURITY_INFORMATION, wanted, set);
        error.failed() || !set) {
      return error;
    }
  } else {
    const RestorePrivilege privilege;
    if (const host::HostError error = SetSecurity(to.get(), kCarried, wanted, set);
        error.failed() || !set) {
      return error;
    }
  }
  FILE_BASIC_INFO target{};
  if (!GetFileInformationByHandleEx(to.get(), FileBasicInfo, &target, sizeof target)) {
    return host::LastHostError();
  }
  const DWORD attributes =
      (target.FileAttributes & ~kPlainAttributes) | (source.FileAttributes & kPlainAttributes);
  if (attributes != target.FileAttributes) {
    FILE_BASIC_INFO change{};  // times of 0 stay as they are
    change.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!SetFileInformationByHandle(to.get(), FileBasicInfo, &change, sizeof change)) {
      return host::LastHostError();
    }
  }
  carried = true;
  return {};
}

}  // namespace host
