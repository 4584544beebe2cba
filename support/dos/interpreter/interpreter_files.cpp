#include "support/dos/interpreter/interpreter_files.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

OpenedHandle OpenOutputFile(const lean::Text& hostPath, bool append) {
  OpenRequest request{Access::kWriteOnly, Creation::kExistingOrNew};
  request.refuseLink = true;
  request.refuseHardLinked = true;
  request.appendOnly = append;
  request.emptied = !append;
  return OpenFileHandle(kWorkingDirectory, hostPath.c_str(), request);
}

void CloseOutputFile(int handle) {
  // The bytes are written already; a failed close loses nothing more.
  CloseHandle(handle);
}

int RemoveHostFile(const lean::Text& hostPath) { return unlink(hostPath.c_str()) == 0 ? 0 : errno; }

Identity IdentityOf(const lean::Text& hostPath, bool followLink) {
  struct stat st {};
  Identity identity;
  if ((followLink ? stat(hostPath.c_str(), &st) : lstat(hostPath.c_str(), &st)) != 0)
    return identity;
  identity.known = true;
  identity.object = {static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino)};
  identity.symbolicLink = S_ISLNK(st.st_mode);
  return identity;
}

unsigned long long HostFileSize(const lean::Text& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return 0;
  return static_cast<unsigned long long>(st.st_size);
}

}  // namespace dos
