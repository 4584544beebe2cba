#include <errno.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/quota.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "host/host_handle_posix.h"
#include "host/write_room.h"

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

}  // namespace host
