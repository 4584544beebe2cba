#include "support/dos/whole_files.h"

#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_failures.h"
#include "support/dos/common/path_walk.h"

namespace dos {
namespace {

[[noreturn]] void ThrowReason(host::HostError error) {
  throw UnreadableFile{std::string(host::HostErrorText(error))};
}

struct ClosedAtEnd {
  host::Handle handle;
  ~ClosedAtEnd() { host::CloseHandle(handle); }
};

[[noreturn]] void ThrowRefused(const host::Refusal& refusal) {
  std::string reason = "not read: ";
  reason += refusal.path.empty() ? std::string(host::RefusalReason(refusal))
                                 : std::string(host::RefusalText(refusal));
  throw UnreadableFile{reason};
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  // Reached over the user's own ground: a link of another's on the way is
  // not followed.
  const host::Walk walk = host::WalkPath(host::kWorkingDirectory, path, host::LastLink::kFollowed);
  if (walk.refusal.trespass != host::Trespass::kNone) ThrowRefused(walk.refusal);
  if (walk.error.failed()) {
    if (host::LeadsNowhere(walk.error)) return std::nullopt;
    ThrowReason(walk.error);
  }
  // Whatever stands there, opened without waiting: a named pipe must not
  // hold the run before it starts. What it is, is judged on the handle.
  host::OpenRequest request;
  request.expected = host::Expected::kAnything;
  request.refuseLink = walk.lastResolved;
  const host::Opened opened = host::OpenFile(walk.directory, walk.name.c_str(), request);
  host::CloseHandle(walk.directory);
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
  // A file that another may have written is none of the user's settings:
  // not a byte of it is read.
  host::Refusal refusal;
  if (!host::JudgeOwnFile(opened.handle, refusal)) ThrowRefused(refusal);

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
