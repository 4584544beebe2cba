#include "support/files/channel_opening.h"

#include <algorithm>
#include <utility>

#include "dos/failures.h"
#include "host/file_systems.h"
#include "host/files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

using errors::AppendStep;

constexpr std::size_t kEndSearch = 128;

bool Is(const dos::Failure& failure, int code) {
  return failure.critical == dos::Critical::kNone && failure.code == code;
}

[[noreturn]] void FailAppend(std::string_view name, const ResolvedName& full, AppendStep step,
                             const dos::Failure& failure) {
  errors::RaiseHostFailure(errors::OpenForAppendErrorNumber(step, failure), failure, name,
                           full.hostPath);
}

[[noreturn]] void FailAppend(std::string_view name, const ResolvedName& full, AppendStep step,
                             host::HostError error) {
  FailAppend(name, full, step, dos::FailureOf(error));
}

// A name in the base directory itself, which a walk would only look at
// for a link before the open.
bool InBase(const std::string& path) {
  return !path.empty() && path != "." && path != ".." &&
         path.find_first_of("/\\") == std::string::npos;
}

// An existing file opened over the run's own ground (host/rights.h): a link on
// the way (the last one too, where it is followed) or a directory that the
// ground rules refuse raises 70; any other failure is the open's to number.
host::Opened OpenExisting(std::string_view name, const ResolvedName& full,
                          host::OpenRequest request) {
  request.creation = host::Creation::kExistingOnly;
  // Most names are of a file in the base directory, no link: opened as no
  // link at once, as the walk would have them opened. Anything else (a link,
  // a failure) is walked to, the walk judging it and saying why.
  if (InBase(full.hostPath)) {
    host::OpenRequest direct = request;
    direct.refuseLink = true;
    const host::Opened opened = host::OpenFile(full.base, full.hostPath.c_str(), direct);
    if (opened.handle.open()) return opened;
  }
  const host::Walk walk =
      host::WalkPath(full.base, full.hostPath,
                     request.refuseLink ? host::LastLink::kNotFollowed : host::LastLink::kFollowed);
  if (walk.refusal.trespass != host::Trespass::kNone) {
    RaiseNotFollowed(walk.refusal, name, full.hostPath);
  }
  if (walk.error.failed()) {
    host::Opened failed;
    failed.error = walk.error;
    return failed;
  }
  // A link that took the resolved name since leads nowhere the walk judged.
  request.refuseLink = request.refuseLink || walk.lastResolved;
  const host::Opened opened = host::OpenFile(walk.directory, walk.name.c_str(), request);
  host::CloseHandle(walk.directory);
  return opened;
}

// After access denied: a file that can be opened for writing alone still
// cannot be appended to, so this try never gives a handle. The first
// refusal is the host's reason then.
[[noreturn]] void RetryWriteOnly(std::string_view name, const ResolvedName& full,
                                 const dos::Failure& denied) {
  host::OpenRequest request{host::Access::kWriteOnly};
  request.refuseLink = true;
  const host::Opened opened = OpenExisting(name, full, request);
  if (!opened.handle.open()) FailAppend(name, full, AppendStep::kWriteOnlyRetry, opened.error);
  host::CloseHandle(opened.handle);
  errors::RaiseHostFailure(errors::WriteOnlyFileErrorNumber(), denied, name, full.hostPath);
}

// The file made is the file kept open: opening it again by name could
// reach whatever took the name meanwhile. A name that is taken gives
// nothing.
std::optional<host::Opened> Create(std::string_view name, const ResolvedName& full) {
  const host::Opened made = host::CreateNewFile(full.base, full.hostPath.c_str());
  if (made.handle.open()) return made;
  const dos::Failure failure = dos::FailureOf(made.error);
  if (failure.fileExists) return std::nullopt;
  FailAppend(name, full, AppendStep::kCreate, failure);
}

}  // namespace

void RaiseNotFollowed(const host::Refusal& refusal, std::string_view name,
                      std::string_view hostPath) {
  errors::RaisedError error(errors::kPermissionDenied);
  error.detail.cause = errors::Cause::kNotFollowed;
  error.detail.why = host::RefusalText(refusal);
  errors::NameFile(error, name, hostPath);
  throw error;
}

void FailOn(std::string_view name, std::string_view hostPath, int (*numberOf)(const dos::Failure&),
            host::HostError error) {
  const dos::Failure failure = dos::FailureOf(error);
  errors::RaiseHostFailure(numberOf(failure), failure, name, hostPath);
}

host::Opened OpenForInput(std::string_view name, const ResolvedName& full, Source source) {
  if (!full.directoryFound) {
    const dos::Failure missing = dos::FailureWithCode(dos::kPathNotFound);
    errors::RaiseHostFailure(errors::OpenForInputErrorNumber(missing), missing, name,
                             full.hostPath);
  }
  host::OpenRequest request{host::Access::kRead};
  request.seen = full.kind;
  request.refuseLink = source == Source::kNoLink;
  if (source == Source::kRegularFile) request.expected = host::Expected::kRegularFile;
  const host::Opened opened = OpenExisting(name, full, request);
  if (!opened.handle.open()) {
    FailOn(name, full.hostPath, errors::OpenForInputErrorNumber, opened.error);
  }
  return opened;
}

host::Opened OpenForAppend(std::string_view name, const ResolvedName& full) {
  if (!full.directoryFound) {
    FailAppend(name, full, AppendStep::kOpen, dos::FailureWithCode(dos::kPathNotFound));
  }
  host::OpenRequest request{host::Access::kReadWrite};
  request.refuseLink = true;
  const host::Opened opened = OpenExisting(name, full, request);
  if (opened.handle.open()) return opened;
  const dos::Failure failure = dos::FailureOf(opened.error);
  if (Is(failure, dos::kFileNotFound)) {
    // A file that took the name in this moment is not appended to.
    if (const std::optional<host::Opened> made = Create(name, full)) return *made;
    FailAppend(name, full, AppendStep::kOpen, dos::FailureWithCode(dos::kAccessDenied));
  }
  if (Is(failure, dos::kAccessDenied)) RetryWriteOnly(name, full, failure);
  FailAppend(name, full, AppendStep::kOpen, failure);
}

std::optional<host::Opened> CreateForAppend(std::string_view name, const ResolvedName& full) {
  if (!full.directoryFound) {
    FailAppend(name, full, AppendStep::kOpen, dos::FailureWithCode(dos::kPathNotFound));
  }
  return Create(name, full);
}

void CheckNoForeignLink(std::string_view name, const ResolvedName& full) {
  const host::Walk walk = host::WalkPath(full.base, full.hostPath, host::LastLink::kNotFollowed);
  if (walk.refusal.trespass != host::Trespass::kNone) {
    RaiseNotFollowed(walk.refusal, name, full.hostPath);
  }
  if (walk.error.failed()) FailAppend(name, full, AppendStep::kOpen, walk.error);
  host::CloseHandle(walk.directory);
}

host::HostError SeekWritingPosition(const Channel& channel, std::uint64_t size) {
  if (size == 0) return {};
  const std::uint64_t start = size > kEndSearch ? size - kEndSearch : 0;
  if (const host::HostError error = host::SeekTo(channel.handle, start); error.failed()) {
    return error;
  }
  char tail[kEndSearch];
  std::size_t got = 0;
  while (got < sizeof tail) {
    std::size_t n = 0;
    if (const host::HostError error =
            host::ReadSome(channel.handle, tail + got, sizeof tail - got, n);
        error.failed()) {
      return error;
    }
    if (n == 0) break;
    got += n;
  }
  const char* end = std::find(tail, tail + got, static_cast<char>(kTextEnd));
  return host::SeekTo(channel.handle, start + static_cast<std::uint64_t>(end - tail));
}

void CheckRemovable(host::Handle base, const std::string& hostPath, std::string_view name) {
  host::EntryStatus status;
  if (const host::HostError error =
          host::StatusAt(base, hostPath.c_str(), host::Links::kFollowed, status);
      error.failed()) {
    FailOn(name, hostPath, errors::DeleteErrorNumber, error);
  }
  bool forbidden = status.kind == host::EntryKind::kDirectory ||
                   (status.kind == host::EntryKind::kFile && status.readOnly);
  if (!forbidden) {
    if (const host::HostError error = host::CheckRemovalRights(base, hostPath.c_str(), forbidden);
        error.failed()) {
      FailOn(name, hostPath, errors::DeleteErrorNumber, error);
    }
  }
  if (forbidden) {
    const dos::Failure denied = dos::FailureWithCode(dos::kAccessDenied);
    errors::RaiseHostFailure(errors::DeleteErrorNumber(denied), denied, name, hostPath);
  }
}

void RemoveFile(host::Handle base, const std::string& hostPath, std::string_view name) {
  CheckRemovable(base, hostPath, name);
  if (const host::HostError error = host::RemoveEntry(base, hostPath.c_str()); error.failed()) {
    FailOn(name, hostPath, errors::DeleteErrorNumber, error);
  }
}

}  // namespace files
