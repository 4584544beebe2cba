#include "support/files/channel_opening.h"

#include <algorithm>
#include <utility>

#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

using errors::AppendStep;

constexpr std::size_t kEndSearch = 128;

bool Is(const host::Failure& failure, int code) {
  return failure.critical == host::Critical::kNone && failure.code == code;
}

[[noreturn]] void FailAppend(AppendStep step, const host::Failure& failure) {
  errors::RaiseHostFailure(errors::OpenForAppendErrorNumber(step, failure), failure);
}

// Each step's host failures in its own numbers.
template <typename Call>
auto AtStep(AppendStep step, Call call) -> decltype(call()) {
  return errors::WithErrorNumbers(
      [step](const host::Failure& failure) {
        return errors::OpenForAppendErrorNumber(step, failure);
      },
      call);
}

// After access denied: a file that can be opened for writing alone still
// cannot be appended to, so this try never gives a handle. The first
// refusal is the host's reason then.
[[noreturn]] void RetryWriteOnly(const ResolvedName& name, const host::Failure& denied) {
  host::OpenRequest request{host::Access::kWriteOnly};
  request.refuseLink = true;
  const dos::OpenFile opened = AtStep(AppendStep::kWriteOnlyRetry, [&] {
    return dos::OpenExisting(name.base, name.hostPath, request);
  });
  dos::CloseQuietly(opened.handle);
  errors::RaiseHostFailure(errors::WriteOnlyFileErrorNumber(), denied);
}

// The file made is the file kept open: opening it again by name could
// reach whatever took the name meanwhile.
std::optional<dos::OpenFile> Create(const ResolvedName& name) {
  return AtStep(AppendStep::kCreate, [&] { return dos::CreateNew(name.base, name.hostPath); });
}

}  // namespace

void RaiseNotFollowed(const dos::NotFollowed& refused) {
  errors::FailureDetail detail;
  detail.cause = errors::Cause::kNotFollowed;
  detail.why = host::RefusalText(refused.refusal);
  errors::RaiseError(errors::kPermissionDenied, std::move(detail));
}

dos::OpenFile OpenForInput(const ResolvedName& name, Source source) {
  if (!name.directoryFound) {
    errors::RaiseError(errors::OpenForInputErrorNumber(host::FailureWithCode(host::kPathNotFound)));
  }
  host::OpenRequest request{host::Access::kRead};
  request.seen = name.kind;
  request.refuseLink = source == Source::kNoLink;
  if (source == Source::kRegularFile) request.expected = host::Expected::kRegularFile;
  return errors::WithErrorNumbers(errors::OpenForInputErrorNumber, [&] {
    return dos::OpenExisting(name.base, name.hostPath, request);
  });
}

dos::OpenFile OpenForAppend(const ResolvedName& name) {
  if (!name.directoryFound) {
    FailAppend(AppendStep::kOpen, host::FailureWithCode(host::kPathNotFound));
  }
  try {
    host::OpenRequest request{host::Access::kReadWrite};
    request.refuseLink = true;
    return dos::OpenExisting(name.base, name.hostPath, request);
  } catch (const host::DosError& error) {
    if (Is(error.failure, host::kFileNotFound)) {
      // A file that took the name in this moment is not appended to.
      if (const std::optional<dos::OpenFile> made = Create(name)) return *made;
      FailAppend(AppendStep::kOpen, host::FailureWithCode(host::kAccessDenied));
    }
    if (Is(error.failure, host::kAccessDenied)) RetryWriteOnly(name, error.failure);
    FailAppend(AppendStep::kOpen, error.failure);
  }
}

std::optional<dos::OpenFile> CreateForAppend(const ResolvedName& name) {
  if (!name.directoryFound) {
    FailAppend(AppendStep::kOpen, host::FailureWithCode(host::kPathNotFound));
  }
  return Create(name);
}

void SeekWritingPosition(const Channel& channel, std::uint64_t size) {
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
