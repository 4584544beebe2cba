// The page's security descriptor (its owner, its group and its access
// list, inherited entries and protection as they are) and its plain
// attributes go over to the new page, byte for byte: the rename that
// follows keeps them, as it keeps any file's.

#include <windows.h>

#include <vector>

#include "support/dos/common/host_handle_win32.h"
#include "support/dos/dos_error.h"
#include "support/dos/file_attributes.h"

namespace dos {
namespace {

constexpr SECURITY_INFORMATION kCarried =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
// What a file has beyond its bytes and its read-only flag, which the page
// cannot have here: it would have been refused before.
constexpr DWORD kPlainAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::vector<char> SecurityOf(HANDLE file, SECURITY_INFORMATION parts) {
  DWORD needed = 0;
  GetKernelObjectSecurity(file, parts, nullptr, 0, &needed);
  std::vector<char> descriptor(needed);
  if (needed == 0 || !GetKernelObjectSecurity(file, parts, descriptor.data(), needed, &needed)) {
    ThrowHostError(host::LastHostError());
  }
  return descriptor;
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

bool SetSecurity(HANDLE file, SECURITY_INFORMATION parts, std::vector<char>& descriptor) {
  if (SetKernelObjectSecurity(file, parts, descriptor.data())) return true;
  if (Refusal(GetLastError())) return false;
  ThrowHostError(host::LastHostError());
}

}  // namespace

bool CarryAttributes(host::Handle fromFile, host::Handle toFile) {
  const HANDLE from = host::NativeOf(fromFile);
  std::vector<char> wanted = SecurityOf(from, kCarried);
  FILE_BASIC_INFO source{};
  if (!GetFileInformationByHandleEx(from, FileBasicInfo, &source, sizeof source)) {
    ThrowHostError(host::LastHostError());
  }
  // The new page is held for reading; its descriptor is set through a
  // handle of its own with the rights for that.
  const host::OwnedHandle to(ReOpenFile(
      host::NativeOf(toFile),
      READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (!to) {
    if (Refusal(GetLastError())) return false;
    ThrowHostError(host::LastHostError());
  }
  // The owner is given only where it differs: a process may keep a file's
  // owner, but give a file another user's only with the restore privilege.
  std::vector<char> present = SecurityOf(to.get(), OWNER_SECURITY_INFORMATION);
  const PSID owner = OwnerOf(wanted);
  const PSID own = OwnerOf(present);
  if (owner != nullptr && own != nullptr && EqualSid(owner, own)) {
    if (!SetSecurity(to.get(), kCarried & ~OWNER_SECURITY_INFORMATION, wanted)) return false;
  } else {
    const RestorePrivilege privilege;
    if (!SetSecurity(to.get(), kCarried, wanted)) return false;
  }
  FILE_BASIC_INFO target{};
  if (!GetFileInformationByHandleEx(to.get(), FileBasicInfo, &target, sizeof target)) {
    ThrowHostError(host::LastHostError());
  }
  const DWORD attributes =
      (target.FileAttributes & ~kPlainAttributes) | (source.FileAttributes & kPlainAttributes);
  if (attributes != target.FileAttributes) {
    FILE_BASIC_INFO change{};  // times of 0 stay as they are
    change.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!SetFileInformationByHandle(to.get(), FileBasicInfo, &change, sizeof change)) {
      ThrowHostError(host::LastHostError());
    }
  }
  return true;
}

}  // namespace dos
