#include "support/dos/interpreter/interpreter_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_handles.h"

namespace dos {

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

int OpenOutputFile(const std::string& hostPath, bool append) {
  OpenRequest request{Access::kWriteOnly, Creation::kExistingOrNew};
  request.refuseLink = true;
  request.refuseHardLinked = true;
  request.appendOnly = append;
  request.emptied = !append;
  const OpenedHandle opened = OpenFileHandle(kWorkingDirectory, hostPath.c_str(), request);
  if (opened.handle < 0) ThrowErrno(opened.error);
  return opened.handle;
}

void CloseOutputFile(int handle) {
  // The bytes are written already; a failed close loses nothing more.
  CloseHandle(handle);
}

void RemoveHostFile(const std::string& hostPath) {
  if (unlink(hostPath.c_str()) != 0) ThrowErrno(errno);
}

std::optional<ObjectIdentity> IdentityOf(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return ObjectIdentity{static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino)};
}

std::optional<EntryIdentity> OwnIdentityOf(const std::string& hostPath) {
  struct stat st {};
  if (lstat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return EntryIdentity{
      {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)},
      S_ISLNK(st.st_mode)};
}

unsigned long long HostFileSize(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return 0;
  return static_cast<unsigned long long>(st.st_size);
}

}  // namespace dos
