#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_handle_posix.h"
#include "host/run_files.h"

namespace host {

// fstatat and unlinkat on the held directory, neither following a link:
// both are safe in a signal handler.
void RemoveOwnFile(host::Handle directory, const char* name, const host::FileIdentity* identity,
                   const host::FileIdentity* page) noexcept {
  const int held = host::DescriptorOf(directory);
  struct stat st {};
  if (fstatat(held, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  const host::FileIdentity found{static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino)};
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid() ||
      (st.st_mode & S_IWUSR) == 0) {
    return;
  }
  if ((identity && found != *identity) || (page && found == *page)) return;
  unlinkat(held, name, 0);
}

}  // namespace host
