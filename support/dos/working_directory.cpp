#include "support/dos/working_directory.h"

#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/dos_error.h"

namespace dos {

std::vector<std::string> CurrentDirectoryComponents(char drive) {
  host::Components components;
  ThrowIfFailed(host::ReadCurrentDirectory(drive, components));
  return std::vector<std::string>(components.begin(), components.end());
}

std::string ShownHostPath(std::string_view hostPath) {
  if (hostPath.empty() || !host::IsRelativeLongPath(hostPath)) return std::string(hostPath);
  lean::Text directory;
  if (host::ReadCurrentDirectory(directory).failed()) return std::string(hostPath);
  return host::JoinHostPath(directory, hostPath);
}

WorkingDirectory WorkingDirectory::Take() {
  // Open for reading where the directory may be read, so that its
  // extended attributes can be read through this handle; else only to name
  // entries by.
  const host::Opened opened =
      host::OpenDirectory(host::kWorkingDirectory, ".", host::DirectoryUse::kReadingOrNaming);
  return WorkingDirectory(opened.handle, opened.error);
}

WorkingDirectory::WorkingDirectory(WorkingDirectory&& other) noexcept
    : handle_(other.handle_), error_(other.error_) {
  other.handle_ = host::kNoHandle;
}

WorkingDirectory::~WorkingDirectory() {
  if (handle_.open()) host::CloseHandle(handle_);
}

}  // namespace dos
