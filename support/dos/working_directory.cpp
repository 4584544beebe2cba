#include "support/dos/working_directory.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "support/dos/common/host_handles.h"

namespace dos {

std::string ShownHostPath(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.front() == '/') return std::string(hostPath);
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string(hostPath);
    buffer.resize(buffer.size() * 2);
  }
  std::string shown(buffer.data());
  if (shown.back() != '/') shown += '/';
  shown += hostPath;
  return shown;
}

WorkingDirectory WorkingDirectory::Take() {
  int handle;
  do {
    // Open for reading where the directory may be read, so that the run's
    // lock can be taken on this handle; else only to name entries by.
    handle = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0 && errno == EACCES) handle = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return WorkingDirectory(-1, errno);
  const OpenedHandle above = AboveStandardHandles(handle);
  return WorkingDirectory(above.handle, above.error);
}

WorkingDirectory::WorkingDirectory(WorkingDirectory&& other) noexcept
    : handle_(other.handle_), error_(other.error_) {
  other.handle_ = -1;
}

WorkingDirectory::~WorkingDirectory() {
  if (handle_ >= 0) close(handle_);
}

}  // namespace dos
