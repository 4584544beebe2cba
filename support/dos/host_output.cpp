#include "support/dos/host_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/dos/host_errors.h"

namespace dos {

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

int OpenOutputFile(const std::string& hostPath, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC);
  int handle;
  do {
    handle = open(hostPath.c_str(), flags, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowErrno(errno);
  return handle;
}

void WriteEveryByte(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // A file size limit or a quota is a full disk, as DOS reports it.
      ThrowErrno(IsShortWrite(errno) ? ENOSPC : errno);
    }
    // A write that stores nothing will not store more when repeated.
    if (written == 0) ThrowErrno(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void CloseOutputFile(int handle) {
  // The bytes are written already; a failed close loses nothing more.
  close(handle);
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

unsigned long long HostFileSize(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return 0;
  return static_cast<unsigned long long>(st.st_size);
}

}  // namespace dos
