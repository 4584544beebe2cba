#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/dos/common/host_handle_posix.h"
#include "support/dos/root_rights.h"

namespace dos {
namespace {

// One entry of a POSIX access ACL as the host stores it in
// system.posix_acl_access: after a 4-byte version, entries of 8 bytes, the
// tag (2), the permissions (2) and the id (4), each little-endian.
struct AclEntry {
  unsigned tag = 0;
  unsigned permissions = 0;
  unsigned id = 0;
};
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntrySize = 8;
constexpr unsigned kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr unsigned kWrite = 2;

unsigned LittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The directory's access ACL; none where it has none.
std::vector<AclEntry> AccessAcl(int handle) {
  std::vector<unsigned char> bytes;
  ssize_t size = fgetxattr(handle, "system.posix_acl_access", nullptr, 0);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    size = fgetxattr(handle, "system.posix_acl_access", bytes.data(), bytes.size());
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = kAclHeader;
       size > 0 && at + kAclEntrySize <= static_cast<std::size_t>(size); at += kAclEntrySize) {
    entries.push_back({LittleEndian(bytes, at, 2), LittleEndian(bytes, at + 2, 2),
                       LittleEndian(bytes, at + 4, 4)});
  }
  return entries;
}

// Whether anyone but root may write the directory: its group or others by
// the mode bits, or, where it has an access ACL, any entry but root's own
// (a named user's, a group's) as far as the ACL's mask lets it. A sticky
// bit changes nothing: it keeps others from removing root's names, not from
// making their own beside them (an INDEX.DAT beside root's index.dat).
bool OthersMayWrite(int handle, const struct stat& st, bool& byAcl) {
  byAcl = false;
  const std::vector<AclEntry> acl = AccessAcl(handle);
  if (acl.empty()) return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  unsigned mask = 7;
  for (const AclEntry& entry : acl) {
    if (entry.tag == kMask) mask = entry.permissions;
  }
  for (const AclEntry& entry : acl) {
    const bool masked = entry.tag == kUser || entry.tag == kGroupObject || entry.tag == kGroup;
    if (entry.tag == kUser && entry.id == 0) continue;
    if ((masked && (entry.permissions & mask & kWrite)) ||
        (entry.tag == kOther && (entry.permissions & kWrite))) {
      byAcl = true;
      return true;
    }
  }
  return false;
}

// Whatever root's caller left open (a shell's descriptor of a root-only
// file, say) is root's, and goes nowhere near another user's processes:
// every handle above the standard ones is closed, as sudo's closefrom does,
// but the run's own handle of its directory.
void CloseCallersHandles(int kept) {
  const auto closeRange = [](unsigned first, unsigned last) {
    if (first > last || close_range(first, last, 0) == 0) return;
    rlimit limit{};
    const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t handle = first; handle <= last && handle < end; ++handle) {
      close(static_cast<int>(handle));
    }
  };
  closeRange(3, static_cast<unsigned>(kept) - 1);
  closeRange(static_cast<unsigned>(kept) + 1, ~0U);
}

// The user's uid, primary group and supplementary groups; a uid without an
// entry of its own gets the directory's group and no others. 0, or the
// errno of the step that failed.
int BecomeUser(uid_t uid, gid_t directoryGroup) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  const gid_t gid = found != nullptr ? found->pw_gid : directoryGroup;
  if (found != nullptr ? initgroups(found->pw_name, gid) != 0 : setgroups(0, nullptr) != 0) {
    return errno;
  }
  if (setgid(gid) != 0 || setuid(uid) != 0) return errno;
  // The change must hold for good: no way back to root.
  uid_t real, effective, saved;
  if (getresuid(&real, &effective, &saved) != 0) return errno;
  if (real != uid || effective != uid || saved != uid || getegid() != gid) return EPERM;
  if (setuid(0) == 0) return EPERM;
  return 0;
}

}  // namespace

std::string RootRights::Reason() const {
  char text[160];
  if (run == RootRun::kOthersMayWrite) {
    std::snprintf(text, sizeof text, "writable by others (mode %04o%s)", mode,
                  byAcl ? ", ACL" : "");
  } else if (run == RootRun::kOwnerNotTaken) {
    const lean::View why = host::HostErrorText(error);
    std::snprintf(text, sizeof text, "owned by uid %u, who could not be become (%.*s)", owner,
                  static_cast<int>(why.size()), why.data());
  } else {
    return {};
  }
  return text;
}

RootRights TakeDirectoryOwnersRights(host::Handle directory) {
  RootRights rights;
  if (geteuid() != 0) return rights;
  const int handle = host::DescriptorOf(directory);
  // The owner and the permission bits, which the entry record leaves out:
  // no other host has them.
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    rights.run = RootRun::kOwnerNotTaken;
    rights.error = host::LastHostError();
    return rights;
  }
  rights.owner = st.st_uid;
  rights.mode = st.st_mode & 07777;
  if (st.st_uid == 0) {
    if (OthersMayWrite(handle, st, rights.byAcl)) rights.run = RootRun::kOthersMayWrite;
    return rights;
  }
  CloseCallersHandles(handle);
  rights.error = host::HostError{BecomeUser(st.st_uid, st.st_gid)};
  rights.run = rights.error.failed() ? RootRun::kOwnerNotTaken : RootRun::kAsOwner;
  return rights;
}

}  // namespace dos
