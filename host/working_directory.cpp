#include "host/working_directory.h"

#include "host/file_handles.h"

namespace host {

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

}  // namespace host
