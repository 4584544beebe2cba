#include "support/files/channel_opening.h"

#include <algorithm>

#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

using errors::AppendStep;

constexpr std::size_t kEndSearch = 128;

bool Is(const dos::Failure& failure, int code) {
  return failure.critical == dos::Critical::kNone && failure.code == code;
}

[[noreturn]] void FailAppend(AppendStep step, const dos::Failure& failure) {
  errors::RaiseHostFailure(errors::OpenForAppendErrorNumber(step, failure), failure);
}

dos::Failure WithCode(int code) {
  dos::Failure failure;
  failure.code = code;
  return failure;
}
dos::Failure PathNotFound() { return WithCode(dos::kPathNotFound); }
dos::Failure AccessDenied() { return WithCode(dos::kAccessDenied); }

// After access denied: a file that can be opened for writing alone still
// cannot be appended to, so this try never gives a handle. The first
// refusal is the host's reason then.
[[noreturn]] void RetryWriteOnly(const ResolvedName& name, const dos::Failure& denied) {
  int handle = -1;
  try {
    dos::OpenRequest request{dos::Access::kWriteOnly};
    request.refuseLink = true;
    handle = dos::OpenExisting(name.base, name.hostPath, request);
  } catch (const dos::DosError& error) {
    FailAppend(AppendStep::kWriteOnlyRetry, error.failure);
  }
  dos::CloseQuietly(handle);
  errors::RaiseHostFailure(errors::WriteOnlyFileErrorNumber(), denied);
}

// The file made is the file kept open: opening it again by name could
// reach whatever took the name meanwhile.
std::optional<int> Create(const ResolvedName& name) {
  try {
    return dos::CreateNew(name.base, name.hostPath);
  } catch (const dos::DosError& error) {
    FailAppend(AppendStep::kCreate, error.failure);
  }
}

}  // namespace

int OpenForInput(const ResolvedName& name, Source source) {
  if (!name.directoryFound) {
    errors::RaiseError(errors::OpenForInputErrorNumber(PathNotFound()));
  }
  dos::OpenRequest request{dos::Access::kRead};
  request.refuseLink = source == Source::kNoLink;
  request.regularFileOnly = source == Source::kRegularFile;
  try {
    return dos::OpenExisting(name.base, name.hostPath, request);
  } catch (const dos::DosError& error) {
    errors::RaiseHostFailure(errors::OpenForInputErrorNumber(error.failure), error.failure);
  }
}

int OpenForAppend(const ResolvedName& name) {
  if (!name.directoryFound) FailAppend(AppendStep::kOpen, PathNotFound());
  try {
    dos::OpenRequest request{dos::Access::kReadWrite};
    request.refuseLink = true;
    return dos::OpenExisting(name.base, name.hostPath, request);
  } catch (const dos::DosError& error) {
    if (Is(error.failure, dos::kFileNotFound)) {
      // A file that took the name in this moment is not appended to.
      if (const std::optional<int> made = Create(name)) return *made;
      FailAppend(AppendStep::kOpen, AccessDenied());
    }
    if (Is(error.failure, dos::kAccessDenied)) RetryWriteOnly(name, error.failure);
    FailAppend(AppendStep::kOpen, error.failure);
  }
}

std::optional<int> CreateForAppend(const ResolvedName& name) {
  if (!name.directoryFound) FailAppend(AppendStep::kOpen, PathNotFound());
  return Create(name);
}

void SeekWritingPosition(const Channel& channel) {
  const std::uint64_t size = dos::StatusOf(channel.handle).size;
  if (size == 0) return;
  const std::uint64_t start = size > kEndSearch ? size - kEndSearch : 0;
  dos::SeekTo(channel.handle, start);
  char tail[kEndSearch];
  std::size_t got = 0;
  while (got < sizeof tail) {
    const std::size_t n = dos::ReadSome(channel.handle, tail + got, sizeof tail - got);
    if (n == 0) break;
    got += n;
  }
  const char* end = std::find(tail, tail + got, static_cast<char>(kTextEnd));
  dos::SeekTo(channel.handle, start + static_cast<std::uint64_t>(end - tail));
}

}  // namespace files
