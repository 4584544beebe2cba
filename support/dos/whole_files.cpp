#include "support/dos/whole_files.h"

#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_failures.h"

namespace dos {
namespace {

[[noreturn]] void ThrowReason(host::HostError error) {
  throw UnreadableFile{std::string(host::HostErrorText(error))};
}

struct ClosedAtEnd {
  host::Handle handle;
  ~ClosedAtEnd() { host::CloseHandle(handle); }
};

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  // Whatever stands there, opened without waiting: a named pipe must not
  // hold the run before it starts. What it is, is judged on the handle.
  host::OpenRequest request;
  request.expected = host::Expected::kAnything;
  const host::Opened opened = host::OpenFile(host::kWorkingDirectory, path.c_str(), request);
  if (!opened.handle.open()) {
    if (host::LeadsNowhere(opened.error)) return std::nullopt;
    ThrowReason(opened.error);
  }
  const ClosedAtEnd closed{opened.handle};
  host::EntryStatus status;
  if (const host::HostError error = host::StatusOf(opened.handle, status); error.failed()) {
    ThrowReason(error);
  }
  if (status.kind == host::EntryKind::kDirectory) throw UnreadableFile{"Is a directory"};
  if (status.kind != host::EntryKind::kFile) throw UnreadableFile{"not a regular file"};

  std::string bytes;
  char buffer[4096];
  while (bytes.size() <= limit) {
    std::size_t got = 0;
    if (const host::HostError error = host::ReadSome(opened.handle, buffer, sizeof buffer, got);
        error.failed()) {
      ThrowReason(error);
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (bytes.size() > limit + 1) bytes.resize(limit + 1);
  return bytes;
}

}  // namespace dos
