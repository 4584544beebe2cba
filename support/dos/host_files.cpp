#include "support/dos/host_files.h"

#include <utility>

#include "support/dos/common/entry_changes.h"
#include "support/dos/dos_error.h"

namespace dos {
namespace {

OpenFile Opened(const host::Opened& opened) {
  ThrowIfFailed(opened.error);
  return OpenFile{opened.handle, opened.status};
}

bool DiskFull(host::HostError error) { return host::FailureOf(error).diskFull; }

// The walk to the path's last component; the caller closes its directory.
host::Walk WalkOrThrow(host::Handle base, const std::string& path, host::LastLink last) {
  host::Walk walk = host::WalkPath(base, path, last);
  if (walk.refusal.trespass != host::Trespass::kNone) throw NotFollowed{std::move(walk.refusal)};
  ThrowIfFailed(walk.error);
  return walk;
}

// A name in the base directory itself, which a walk would only look at
// for a link before the open.
bool InBase(const std::string& path) {
  return !path.empty() && path != "." && path != ".." &&
         path.find_first_of("/\\") == std::string::npos;
}

}  // namespace

OpenFile OpenExisting(host::Handle base, const std::string& path, host::OpenRequest request) {
  request.creation = host::Creation::kExistingOnly;
  // Most names are of a file in the base directory, no link: opened as no
  // link at once, as the walk would have them opened. Anything else (a link,
  // a failure) is walked to, the walk judging it and saying why.
  if (InBase(path)) {
    host::OpenRequest direct = request;
    direct.refuseLink = true;
    const host::Opened opened = host::OpenFile(base, path.c_str(), direct);
    if (opened.handle.open()) return OpenFile{opened.handle, opened.status};
  }
  const host::Walk walk = WalkOrThrow(
      base, path, request.refuseLink ? host::LastLink::kNotFollowed : host::LastLink::kFollowed);
  // A link that took the resolved name since leads nowhere the walk judged.
  request.refuseLink = request.refuseLink || walk.lastResolved;
  const host::Opened opened = host::OpenFile(walk.directory, walk.name.c_str(), request);
  host::CloseHandle(walk.directory);
  return Opened(opened);
}

void CheckNoForeignLink(host::Handle base, const std::string& path) {
  host::CloseHandle(WalkOrThrow(base, path, host::LastLink::kNotFollowed).directory);
}

std::optional<OpenFile> CreateNew(host::Handle base, const std::string& path) {
  host::OpenRequest request{host::Access::kReadWrite, host::Creation::kNewOnly};
  request.refuseLink = true;
  const host::Opened opened = host::OpenFile(base, path.c_str(), request);
  if (!opened.handle.open() && host::FailureOf(opened.error).fileExists) return std::nullopt;
  const OpenFile made = Opened(opened);
  if (made.status.links != 1) {
    CloseQuietly(made.handle);
    return std::nullopt;
  }
  return made;
}

std::size_t ReadSome(host::Handle handle, char* buffer, std::size_t size) {
  std::size_t got = 0;
  ThrowIfFailed(host::ReadSome(handle, buffer, size, got));
  return got;
}

std::size_t WriteUntilDiskFull(host::Handle handle, const char* bytes, std::size_t size) {
  const host::WriteOutcome outcome = host::WriteEveryByte(handle, bytes, size);
  if (outcome.error.failed() && !DiskFull(outcome.error)) ThrowHostError(outcome.error);
  return outcome.stored;
}

void SeekTo(host::Handle handle, std::uint64_t position) {
  ThrowIfFailed(host::SeekTo(handle, position));
}

host::EntryStatus StatusOf(host::Handle handle) {
  host::EntryStatus status;
  ThrowIfFailed(host::StatusOf(handle, status));
  return status;
}

bool SyncHandle(host::Handle handle) {
  const host::HostError error = host::SyncHandle(handle);
  if (!error.failed()) return true;
  if (DiskFull(error)) return false;
  ThrowHostError(error);
}

bool CloseFile(host::Handle handle) {
  const host::HostError error = host::CloseHandle(handle);
  if (!error.failed()) return true;
  if (DiskFull(error)) return false;
  ThrowHostError(error);
}

void CloseQuietly(host::Handle handle) noexcept { host::CloseHandle(handle); }

void RemoveFile(host::Handle base, const std::string& path) {
  CheckRemovable(base, path);
  ThrowIfFailed(host::RemoveEntry(base, path.c_str()));
}

}  // namespace dos
