#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/quota.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "host/file_systems.h"
#include "host/files.h"
#include "host/names.h"
#include "host/posix.h"
#include "support/lean/text.h"

namespace host {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
// Besides the data, a write may make a file system take blocks of its own
// (extent and index blocks, metadata): free space and quotas are trusted
// only this far short of their end.
constexpr std::uint64_t kMargin = std::uint64_t{4} << 20;
// Quota limits are counted in blocks of 1 KiB (QIF_DQBLKSIZE).
constexpr std::uint64_t kQuotaBlock = 1024;
constexpr int kProjectQuota = 2;  // PRJQUOTA, which <sys/quota.h> leaves out

std::uint64_t LessMargin(std::uint64_t room) { return room > kMargin ? room - kMargin : 0; }

std::uint64_t SizeLimitRoom(std::uint64_t position) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return limit.rlim_cur > position ? limit.rlim_cur - position : 0;
}

std::uint64_t FreeSpaceRoom(int handle) {
  struct statvfs fs {};
  if (fstatvfs(handle, &fs) != 0) return 0;
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(fs.f_bavail),
                             static_cast<std::uint64_t>(fs.f_frsize), &bytes)) {
    return kUnlimited;
  }
  return LessMargin(bytes);
}

// What one quota leaves: everything where the file system keeps no quota
// of the kind; nothing when the host will not tell.
std::uint64_t QuotaRoom(int handle, int type, unsigned id) {
  dqblk quota{};
  if (syscall(SYS_quotactl_fd, handle, QCMD(Q_GETQUOTA, type), id, &quota) != 0) {
    // Quotas of the kind are off (ESRCH), not kept (EINVAL), or the file
    // system keeps none at all (ENOSYS).
    return errno == ESRCH || errno == EINVAL || errno == ENOSYS ? kUnlimited : 0;
  }
  if ((quota.dqb_valid & QIF_BLIMITS) == 0) return kUnlimited;
  // Past the soft limit a write is refused once the grace time is over.
  std::uint64_t blocks = quota.dqb_bhardlimit;
  if (quota.dqb_bsoftlimit != 0 && (blocks == 0 || quota.dqb_bsoftlimit < blocks)) {
    blocks = quota.dqb_bsoftlimit;
  }
  if (blocks == 0) return kUnlimited;
  if ((quota.dqb_valid & QIF_SPACE) == 0) return 0;
  const std::uint64_t limit = blocks * kQuotaBlock;
  return LessMargin(limit > quota.dqb_curspace ? limit - quota.dqb_curspace : 0);
}

// Project 0 is every file's that belongs to no project.
std::uint64_t ProjectQuotaRoom(int handle) {
  fsxattr attributes{};
  if (ioctl(handle, FS_IOC_FSGETXATTR, &attributes) != 0 || attributes.fsx_projid == 0) {
    return kUnlimited;
  }
  return QuotaRoom(handle, kProjectQuota, attributes.fsx_projid);
}

}  // namespace

std::uint64_t RoomToGrow(host::Handle file) noexcept {
  const int handle = host::DescriptorOf(file);
  const off_t position = lseek(handle, 0, SEEK_CUR);
  if (position < 0) return 0;
  std::uint64_t room = SizeLimitRoom(static_cast<std::uint64_t>(position));
  if (room == 0) return 0;
  room = std::min(room, FreeSpaceRoom(handle));
  if (room == 0) return 0;
  // Quotas count a file against its owner and its group, which the entry
  // record leaves out.
  struct stat st {};
  if (fstat(handle, &st) != 0) return 0;
  room = std::min(room, QuotaRoom(handle, USRQUOTA, st.st_uid));
  room = std::min(room, QuotaRoom(handle, GRPQUOTA, st.st_gid));
  return std::min(room, ProjectQuotaRoom(handle));
}

// A file system that counts no inodes (f_files 0) never runs out of them.
NoRoom WhyNoNewFile(host::Handle directory) noexcept {
  struct statvfs fs {};
  if (fstatvfs(host::DescriptorOf(directory), &fs) != 0) return NoRoom::kNone;
  if ((fs.f_flag & ST_RDONLY) != 0) return NoRoom::kReadOnly;
  if (fs.f_files != 0 && fs.f_favail == 0) return NoRoom::kNoFreeInodes;
  if (fs.f_bavail == 0) return NoRoom::kNoFreeSpace;
  return NoRoom::kNone;
}

namespace {

using lean::Text;
using lean::View;

// The names of a file's extended attributes, each ended by a NUL; none
// where the file system keeps none.
host::HostError AttributeNames(int handle, Text& names) {
  names.clear();
  for (;;) {
    const ssize_t size = flistxattr(handle, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? host::HostError{} : host::LastHostError();
    names.clear();
    names.append(static_cast<size_t>(size), '\0');
    const ssize_t got = flistxattr(handle, names.data(), names.size());
    if (got >= 0) {
      Text read(names.data(), static_cast<size_t>(got));
      names = static_cast<Text&&>(read);
      return {};
    }
    if (errno != ERANGE) return host::LastHostError();  // ERANGE: one was added meanwhile
  }
}

// The name that starts at `at` in a list of names, each ended by a NUL.
View NameAt(const Text& names, size_t at) {
  size_t end = names.find('\0', at);
  if (end == Text::npos) end = names.size();
  return names.view().substr(at, end - at);
}

bool Contains(const Text& names, View name) {
  for (size_t at = 0; at < names.size(); at += NameAt(names, at).size() + 1) {
    if (NameAt(names, at) == name) return true;
  }
  return false;
}

host::HostError AttributeValue(int handle, const char* name, Text& value) {
  for (;;) {
    const ssize_t size = fgetxattr(handle, name, nullptr, 0);
    if (size < 0) return host::LastHostError();
    value.clear();
    value.append(static_cast<size_t>(size), '\0');
    const ssize_t got = fgetxattr(handle, name, value.data(), value.size());
    if (got >= 0) {
      Text read(value.data(), static_cast<size_t>(got));
      value = static_cast<Text&&>(read);
      return {};
    }
    if (errno != ERANGE) return host::LastHostError();
  }
}

// The security label is carried where the host lets this process set it;
// without it the file is not more open to others than with it.
bool CarriedWherePermitted(View name) {
  return name.starts_with("security.") || name.starts_with("trusted.");
}

bool Refusal(int err) { return err == EPERM || err == EACCES || err == ENOTSUP; }

// False where the process may not give the file that owner and group: a
// run that is not root's (root in another user's directory runs as that
// user) replaces only a page it may give its own owner, never one of
// another user's with a file of its own.
host::HostError CarryOwner(int to, const struct stat& from, bool& carried) {
  carried = fchown(to, from.st_uid, from.st_gid) == 0;
  if (carried || errno == EPERM) return {};
  return host::LastHostError();
}

// The file system's own immutable or append-only flag (chattr +i, +a); not
// set where the file system has no such flags. A link has none of its own:
// what counts is the file it leads to. Only a want of handles keeps the
// flags from being read for good.
host::HostError ForbidsChanges(host::Handle base, const char* path, bool& forbidden) {
  host::OpenRequest request;
  request.expected = host::Expected::kAnything;
  const host::Opened opened = host::OpenFile(base, path, request);
  if (!opened.handle.open()) {
    return host::OutOfHandles(opened.error) ? opened.error : host::HostError{};
  }
  int flags = 0;
  const bool known = ioctl(host::DescriptorOf(opened.handle), FS_IOC_GETFLAGS, &flags) == 0;
  host::CloseHandle(opened.handle);
  forbidden = known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  return {};
}

}  // namespace

std::optional<host::EntryTime> BirthTimeOf(host::Handle handle) {
  struct statx status {};
  if (statx(host::DescriptorOf(handle), "", AT_EMPTY_PATH, STATX_BTIME, &status) != 0 ||
      (status.stx_mask & STATX_BTIME) == 0) {
    return std::nullopt;
  }
  return host::EntryTime{status.stx_btime.tv_sec, static_cast<long>(status.stx_btime.tv_nsec)};
}

host::HostError CheckRemovalRights(host::Handle base, const char* path, bool& forbidden) {
  forbidden = false;
  const Text directory = host::ParentOfHostPath(path);
  if (faccessat(host::DescriptorOf(base), directory.c_str(), W_OK | X_OK, 0) != 0) {
    return host::LastHostError();
  }
  // The host refuses also root to remove or replace an immutable or
  // append-only file, or an entry of a directory marked so.
  if (const host::HostError error = ForbidsChanges(base, path, forbidden);
      error.failed() || forbidden) {
    return error;
  }
  return ForbidsChanges(base, directory.c_str(), forbidden);
}

host::HostError CarryAttributes(host::Handle fromFile, host::Handle toFile, bool& carried) {
  carried = false;
  const int from = host::DescriptorOf(fromFile);
  const int to = host::DescriptorOf(toFile);
  // The owner and the permission bits, which the entry record leaves out.
  struct stat source {};
  if (fstat(from, &source) != 0) return host::LastHostError();
  // The owner first: a change of owner may clear set-id bits.
  bool owner = false;
  if (const host::HostError error = CarryOwner(to, source, owner); error.failed() || !owner) {
    return error;
  }
  Text wanted;
  Text present;
  if (const host::HostError error = AttributeNames(from, wanted); error.failed()) return error;
  if (const host::HostError error = AttributeNames(to, present); error.failed()) return error;
  for (size_t at = 0; at < present.size(); at += NameAt(present, at).size() + 1) {
    const Text name = NameAt(present, at);
    if (Contains(wanted, name)) continue;
    if (fremovexattr(to, name.c_str()) != 0 && !(CarriedWherePermitted(name) && Refusal(errno))) {
      return {};
    }
  }
  // The bits before the ACL, which sets the group's bits to its mask.
  if (fchmod(to, source.st_mode & 07777) != 0) return host::LastHostError();
  Text value;
  for (size_t at = 0; at < wanted.size(); at += NameAt(wanted, at).size() + 1) {
    const Text name = NameAt(wanted, at);
    if (const host::HostError error = AttributeValue(from, name.c_str(), value); error.failed()) {
      return error;
    }
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    if (CarriedWherePermitted(name) && Refusal(errno)) continue;
    return {};
  }
  carried = true;
  return {};
}

}  // namespace host
