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
  // owner, but not give a file another user's.
  SECURITY_INFORMATION parts = kCarried;
  std::vector<char> present = SecurityOf(to.get(), OWNER_SECURITY_INFORMATION);
  const PSID owner = OwnerOf(wanted);
  const PSID own = OwnerOf(present);
  if (owner != nullptr && own != nullptr && EqualSid(owner, own)) {
    parts &= ~OWNER_SECURITY_INFORMATION;
  }
  if (!SetKernelObjectSecurity(to.get(), parts, wanted.data())) {
    if (Refusal(GetLastError())) return false;
    ThrowHostError(host::LastHostError());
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
