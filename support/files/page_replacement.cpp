// Replacing the page at the end of a run: the checks of a delete without the
// delete, then one rename that puts the new page in the old one's place, so
// that the page is never missing and never half written. The page's
// directory and the temporary page's are held from the moment each file is
// opened, so that every later step reaches the files the run opened.

#include "support/files/page_replacement.h"

#include <algorithm>
#include <vector>

#include "dos/failures.h"
#include "host/clock.h"
#include "host/directories.h"
#include "host/file_systems.h"
#include "host/files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"
#include "support/files/channel_opening.h"

namespace files {
namespace {

[[noreturn]] void FailRename(const dos::Failure& failure) {
  errors::RaiseHostFailure(errors::RenameErrorNumber(failure), failure);
}

[[noreturn]] void FailRename(int code) { FailRename(dos::FailureWithCode(code)); }

// The same file, and as it was: its size and its times.
bool Unchanged(const host::EntryStatus& then, const host::EntryStatus& now) {
  return then.identity == now.identity && then.size == now.size && then.modified == now.modified &&
         then.changed == now.changed;
}

// What stands under `name` in the held directory, a link not followed (a
// link is an entry of its own).
host::HostError StatusIn(const host::DirectoryHandle& directory, const std::string& name,
                         host::EntryStatus& status) {
  return host::StatusAt(directory.handle(), name.c_str(), host::Links::kNotFollowed, status);
}

// Whether a regular file stands under the name, a link not followed; a
// name the host cannot look at holds none.
bool IsFileIn(const host::DirectoryHandle& directory, const std::string& name) {
  host::EntryStatus there;
  return !StatusIn(directory, name, there).failed() && there.kind == host::EntryKind::kFile;
}

// What a handle the run holds is now; a failure is the handle's I/O error.
host::EntryStatus StatusOf(host::Handle handle) {
  host::EntryStatus status;
  if (const host::HostError error = host::StatusOf(handle, status); error.failed()) {
    const dos::Failure failure = dos::FailureOf(error);
    errors::RaiseHostFailure(errors::ChannelIoErrorNumber(failure, false), failure);
  }
  return status;
}

// The file `name` of the held directory opened for reading, never through a
// link.
host::Opened OpenFileIn(const host::DirectoryHandle& directory, const std::string& name) {
  host::OpenRequest request{host::Access::kRead};
  request.refuseLink = true;
  return host::OpenFile(directory.handle(), name.c_str(), request);
}

// Another process changed a file the run holds: DOS's sharing violation.
[[noreturn]] void Changed() {
  errors::RaiseError(errors::kPermissionDenied, errors::Cause::kChangedMeanwhile);
}

struct Held {
  host::DirectoryHandle directory;
  std::string entry;
  host::EntryStatus status;
};

// Runs `operation`; a failure it raises names the file.
template <typename Operation>
void NamingFile(std::string_view name, const std::string& hostPath, Operation operation) {
  try {
    operation();
  } catch (errors::RaisedError& error) {
    errors::NameFile(error, name, hostPath);
    throw;
  }
}

// The directory and the entry that hold the file open on `number`, found
// through the name with every link resolved, and checked to be that file.
Held HoldOpenFile(const Channels& channels, int number, std::string_view name) {
  const ResolvedName resolved = MakeFullName(name, channels.WorkingDirectory());
  Held held;
  held.status = channels.StatusOf(number);
  const host::Walk walk = host::HoldEntryAt(resolved.base, resolved.hostPath);
  if (walk.refusal.trespass != host::Trespass::kNone) RaiseNotFollowed(walk.refusal);
  host::HostError error = walk.error;
  if (!error.failed()) {
    held.directory = host::DirectoryHandle(walk.directory);
    held.entry = walk.name;
    host::EntryStatus there;
    error = StatusIn(held.directory, held.entry, there);
    if (!error.failed() && there.identity != held.status.identity) Changed();
  }
  if (error.failed()) {
    const dos::Failure failure = dos::FailureOf(error);
    if (dos::IsHandleLimit(failure)) errors::RaiseHostFailure(errors::kTooManyFiles, failure);
    Changed();
  }
  return held;
}

constexpr std::size_t kPiece = 64 * 1024;

// How long a page that another process holds is waited for.
constexpr long long kMostWaitedMilliseconds = 5000;
constexpr int kFirstWaitMilliseconds = 10;
constexpr int kLongestWaitMilliseconds = 500;

// Reads up to `size` bytes through `handle`, a held file, fewer only at
// its end.
std::size_t ReadUpTo(host::Handle handle, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    std::size_t more = 0;
    if (const host::HostError error = host::ReadSome(handle, buffer + got, size - got, more);
        error.failed()) {
      const dos::Failure failure = dos::FailureOf(error);
      errors::RaiseHostFailure(errors::ChannelIoErrorNumber(failure, false), failure);
    }
    if (more == 0) break;
    got += more;
  }
  return got;
}

// The file the run holds under `entry`, opened for reading and checked to
// be that file still.
host::Handle OpenHeld(const host::DirectoryHandle& directory, const std::string& entry,
                      const host::EntryStatus& held) {
  if (!directory.held()) Changed();
  const host::Opened opened = OpenFileIn(directory, entry);
  if (!opened.handle.open()) {
    if (dos::IsHandleLimit(dos::FailureOf(opened.error))) {
      errors::RaiseError(errors::kTooManyFiles);
    }
    Changed();
  }
  if (StatusOf(opened.handle).identity != held.identity) {
    host::CloseHandle(opened.handle);
    Changed();
  }
  return opened.handle;
}

// Closes a handle however the reading through it ends.
struct ClosedAtEnd {
  host::Handle handle;
  ~ClosedAtEnd() { host::CloseHandle(handle); }
};

std::string BytesOfHeld(const host::DirectoryHandle& directory, const std::string& entry,
                        const host::EntryStatus& held) {
  const ClosedAtEnd file{OpenHeld(directory, entry, held)};
  std::string bytes;
  char buffer[kPiece];
  while (const std::size_t got = ReadUpTo(file.handle, buffer, sizeof buffer)) {
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace

bool PageReplacement::NewPageIsThePage() const {
  bool same = false;
  NamingFile(pageName_, pageHostPath_, [&] {
    const ClosedAtEnd page{OpenHeld(pageDirectory_, pageEntry_, page_)};
    const ClosedAtEnd temporary{OpenHeld(temporaryDirectory_, temporaryEntry_, temporary_)};
    if (StatusOf(page.handle).size != StatusOf(temporary.handle).size) return;
    std::vector<char> old(kPiece), made(kPiece);
    for (;;) {
      const std::size_t got = ReadUpTo(page.handle, old.data(), kPiece);
      if (ReadUpTo(temporary.handle, made.data(), kPiece) != got ||
          !std::equal(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(got), made.begin())) {
        return;
      }
      if (got < kPiece) break;
    }
    same = true;
  });
  return same;
}

std::string PageReplacement::PageBytes() const {
  std::string bytes;
  NamingFile(pageName_, pageHostPath_,
             [&] { bytes = BytesOfHeld(pageDirectory_, pageEntry_, page_); });
  return bytes;
}

std::string PageReplacement::NewPageBytes() const {
  std::string bytes;
  NamingFile(temporaryEntry_, "",
             [&] { bytes = BytesOfHeld(temporaryDirectory_, temporaryEntry_, temporary_); });
  return bytes;
}

void PageReplacement::RemoveTemporaryPage() const {
  NamingFile(temporaryEntry_, "", [&] {
    if (!temporaryDirectory_.held()) Changed();
    host::EntryStatus now;
    if (StatusIn(temporaryDirectory_, temporaryEntry_, now).failed() ||
        now.identity != temporary_.identity) {
      Changed();
    }
    RemoveFile(temporaryDirectory_.handle(), temporaryEntry_);
    host::DisownRunFile(host::RunFile::kTemporaryPage);
  });
}

void PageReplacement::HoldPage(const Channels& channels, int number, std::string_view pageName) {
  pageName_ = pageName;
  pageHostPath_ = MakeFullName(pageName, channels.WorkingDirectory()).hostPath;
  NamingFile(pageName_, pageHostPath_, [&] {
    Held held = HoldOpenFile(channels, number, pageName);
    pageDirectory_ = std::move(held.directory);
    pageEntry_ = std::move(held.entry);
    page_ = held.status;
    host::KeepFile(page_.identity);
  });
}

void PageReplacement::HoldTemporaryPage(const Channels& channels, int number,
                                        std::string_view temporaryName) {
  const std::string hostPath = MakeFullName(temporaryName, channels.WorkingDirectory()).hostPath;
  NamingFile(temporaryName, hostPath, [&] {
    Held held = HoldOpenFile(channels, number, temporaryName);
    temporaryDirectory_ = std::move(held.directory);
    temporaryEntry_ = std::move(held.entry);
    temporary_ = held.status;
    // Removed when the run ends, unless it has become the page.
    host::OwnRunFile(host::RunFile::kTemporaryPage, temporaryDirectory_.handle(), temporaryEntry_,
                     &temporary_.identity);
  });
}

void PageReplacement::CheckPageUnchanged() const {
  NamingFile(pageName_, pageHostPath_, [&] { CheckUnchanged(); });
}

void PageReplacement::CheckUnchanged() const {
  if (!pageDirectory_.held()) Changed();
  host::EntryStatus now;
  if (StatusIn(pageDirectory_, pageEntry_, now).failed() || !Unchanged(page_, now)) Changed();
}

void PageReplacement::Replace(const Channels& channels, std::string_view temporaryName,
                              std::string_view pageName) {
  NamingFile(pageName, pageHostPath_, [&] { Rename(channels, temporaryName, pageName); });
}

void PageReplacement::Rename(const Channels& channels, std::string_view temporaryName,
                             std::string_view pageName) {
  const ResolvedName target = MakeFullName(pageName, channels.WorkingDirectory());
  const ResolvedName source = MakeFullName(temporaryName, channels.WorkingDirectory());
  if (target.wildcards || source.wildcards) errors::RaiseError(errors::kBadFileName);
  if (channels.IsOpenOn(source.fullName) || channels.IsOpenOn(target.fullName)) {
    errors::RaiseError(errors::kFileAlreadyOpen);
  }
  if (!source.directoryFound) FailRename(dos::kPathNotFound);
  if (!source.found) FailRename(dos::kFileNotFound);
  if (!target.directoryFound) FailRename(dos::kPathNotFound);
  if (!pageDirectory_.held() || !temporaryDirectory_.held()) FailRename(dos::kFileNotFound);
  // Only a file is replaced; anything else that took the name is refused.
  if (!IsFileIn(pageDirectory_, pageEntry_)) FailRename(dos::kAccessDenied);

  host::Handle newPage;
  host::Handle oldPage;
  bool carried = false;
  const auto closeBoth = [&] {
    if (newPage.open()) host::CloseHandle(newPage);
    if (oldPage.open()) host::CloseHandle(oldPage);
  };
  host::HostError error;
  try {
    const host::Opened newOpened = OpenFileIn(temporaryDirectory_, temporaryEntry_);
    newPage = newOpened.handle;
    error = newOpened.error;
    if (!error.failed()) {
      host::EntryStatus made;
      error = host::StatusOf(newPage, made);
      if (!error.failed() && made.identity != temporary_.identity) Changed();
    }
    if (!error.failed()) {
      const host::Opened oldOpened = OpenFileIn(pageDirectory_, pageEntry_);
      oldPage = oldOpened.handle;
      error = oldOpened.error;
    }
    if (!error.failed()) error = host::CarryAttributes(oldPage, newPage, carried);
  } catch (...) {
    closeBoth();
    throw;
  }
  closeBoth();
  if (error.failed()) {
    const dos::Failure failure = dos::FailureOf(error);
    if (failure.code == dos::kFileNotFound || failure.code == dos::kAccessDenied) {
      Changed();  // the temporary page was taken away or replaced by a link
    }
    FailRename(failure);
  }
  if (!carried) {
    errors::RaiseError(errors::kPermissionDenied, errors::Cause::kAttributesNotCarried);
  }

  // A page that another process holds (Windows) is tried again for a few
  // seconds, the waits doubling from the first to the longest: a reader
  // lets a page go soon. While it held the page it may have changed it: a
  // page changed meanwhile is never replaced.
  const auto rename = [&] {
    return host::RenameEntry(temporaryDirectory_.handle(), temporaryEntry_.c_str(),
                             pageDirectory_.handle(), pageEntry_.c_str());
  };
  host::HostError renamed = rename();
  const long long start = host::MonotonicMilliseconds();
  int wait = kFirstWaitMilliseconds;
  while (host::HeldElsewhere(renamed) &&
         host::MonotonicMilliseconds() - start < kMostWaitedMilliseconds) {
    host::SleepMilliseconds(wait);
    wait = std::min(wait * 2, kLongestWaitMilliseconds);
    try {
      CheckUnchanged();
    } catch (errors::RaisedError& error) {
      error.detail.cause = errors::Cause::kChangedWhileInUse;
      throw;
    }
    renamed = rename();
  }
  if (renamed.failed()) {
    // A sharing violation: another process held the page, and kept holding
    // it while the host tried again.
    const dos::Failure failure = dos::FailureOf(renamed);
    errors::FailureDetail detail;
    detail.hostError = failure.hostError;
    if (failure.sharingOrLock) detail.cause = errors::Cause::kPageInUse;
    errors::RaiseError(errors::RenameErrorNumber(failure), std::move(detail));
  }
  // The page is replaced from here on, whatever the host answers: its old
  // entry can come back only through a crash, and then whole.
  host::DisownRunFile(host::RunFile::kTemporaryPage);
  host::SyncHeldDirectory(pageDirectory_);
  if (!host::SameDirectory(pageDirectory_, temporaryDirectory_)) {
    host::SyncHeldDirectory(temporaryDirectory_);
  }
}

}  // namespace files
