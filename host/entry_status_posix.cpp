#include <sys/stat.h>

#include "host/entry_status.h"
#include "host/host_handle_posix.h"

namespace host {
namespace {

// The one place where a file mode says what an entry is.
EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISCHR(mode)) return EntryKind::kDevice;
  if (S_ISFIFO(mode)) return EntryKind::kPipe;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kOther;
}

EntryTime TimeOf(const timespec& time) { return EntryTime{time.tv_sec, time.tv_nsec}; }

void Fill(const struct stat& st, EntryStatus& status) {
  status.kind = KindOfMode(st.st_mode);
  status.size = static_cast<uint64_t>(st.st_size);
  status.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  status.links = static_cast<uint64_t>(st.st_nlink);
  status.readOnly = (st.st_mode & S_IWUSR) == 0;
  status.modified = TimeOf(st.st_mtim);
  status.changed = TimeOf(st.st_ctim);
  status.owner = static_cast<uint32_t>(st.st_uid);
}

HostError Filled(int result, const struct stat& st, EntryStatus& status) {
  if (result != 0) {
    const HostError error = LastHostError();
    status = EntryStatus{};
    return error;
  }
  Fill(st, status);
  return {};
}

}  // namespace

HostError StatusOf(Handle handle, EntryStatus& status) {
  struct stat st {};
  return Filled(fstat(DescriptorOf(handle), &st), st, status);
}

HostError StatusAt(Handle base, const char* path, Links links, EntryStatus& status) {
  struct stat st {};
  const int flags = links == Links::kNotFollowed ? AT_SYMLINK_NOFOLLOW : 0;
  return Filled(fstatat(DescriptorOf(base), path, &st, flags), st, status);
}

}  // namespace host
