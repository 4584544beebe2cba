// Replacing the page at the end of a run: the checks of a delete without the
// delete, then one rename that puts the new page in the old one's place, so
// that the page is never missing and never half written. The page's
// directory and the temporary page's are held from the moment each file is
// opened, so that every later step reaches the files the run opened.

#include "support/files/page_replacement.h"

#include <algorithm>
#include <vector>

#include "support/dos/dos_error.h"
#include "support/dos/file_attributes.h"
#include "support/dos/held_files.h"
#include "support/dos/host_files.h"
#include "support/dos/run_files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

[[noreturn]] void FailRename(const host::Failure& failure) {
  errors::RaiseHostFailure(errors::RenameErrorNumber(failure), failure);
}

[[noreturn]] void FailRename(int code) { FailRename(host::FailureWithCode(code)); }

// The same file, and as it was: its size and its times.
bool Unchanged(const host::EntryStatus& then, const host::EntryStatus& now) {
  return then.identity == now.identity && then.size == now.size && then.modified == now.modified &&
         then.changed == now.changed;
}

// Whether a regular file stands under the name, a link not followed; a
// name the host cannot look at holds none.
bool IsFileIn(const dos::DirectoryHandle& directory, const std::string& name) {
  try {
    const auto there = dos::StatusIn(directory, name);
    return there && there->kind == host::EntryKind::kFile;
  } catch (const host::DosError&) {
    return false;
  }
}

// Another process changed a file the run holds: DOS's sharing violation.
[[noreturn]] void Changed() {
  errors::RaiseError(errors::kPermissionDenied, errors::Cause::kChangedMeanwhile);
}

struct Held {
  dos::DirectoryHandle directory;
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
  try {
    dos::HeldEntry entry =
        OnOwnGround([&] { return dos::HoldEntryAt(resolved.base, resolved.hostPath); });
    held.directory = std::move(entry.directory);
    held.entry = std::move(entry.name);
    const auto there = dos::StatusIn(held.directory, held.entry);
    if (!there || there->identity != held.status.identity) Changed();
  } catch (const host::DosError& error) {
    if (host::IsHandleLimit(error.failure)) {
      errors::RaiseHostFailure(errors::kTooManyFiles, error.failure);
    }
    Changed();
  }
  return held;
}

constexpr std::size_t kPiece = 64 * 1024;

// Reads up to `size` bytes through `handle`, a held file, fewer only at
// its end.
std::size_t ReadUpTo(host::Handle handle, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t more = errors::WithErrorNumbers(
        [](const host::Failure& failure) { return errors::ChannelIoErrorNumber(failure, false); },
        [&] { return dos::ReadSome(handle, buffer + got, size - got); });
    if (more == 0) break;
    got += more;
  }
  return got;
}

// The file the run holds under `entry`, opened for reading and checked to
// be that file still.
host::Handle OpenHeld(const dos::DirectoryHandle& directory, const std::string& entry,
                      const host::EntryStatus& held) {
  if (!directory.held()) Changed();
  host::Handle handle;
  try {
    handle = dos::OpenFileIn(directory, entry, host::Access::kRead);
  } catch (const host::DosError& error) {
    if (host::IsHandleLimit(error.failure)) errors::RaiseError(errors::kTooManyFiles);
    Changed();
  }
  if (dos::StatusOf(handle).identity != held.identity) {
    dos::CloseQuietly(handle);
    Changed();
  }
  return handle;
}

// Closes a handle however the reading through it ends.
struct ClosedAtEnd {
  host::Handle handle;
  ~ClosedAtEnd() { dos::CloseQuietly(handle); }
};

std::string BytesOfHeld(const dos::DirectoryHandle& directory, const std::string& entry,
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
    if (dos::StatusOf(page.handle).size != dos::StatusOf(temporary.handle).size) return;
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
    std::optional<host::EntryStatus> now;
    try {
      now = dos::StatusIn(temporaryDirectory_, temporaryEntry_);
    } catch (const host::DosError&) {
      Changed();
    }
    if (!now || now->identity != temporary_.identity) Changed();
    errors::WithErrorNumbers(errors::DeleteErrorNumber, [&] {
      dos::RemoveFile(temporaryDirectory_.handle(), temporaryEntry_);
    });
    dos::DisownRunFile(dos::RunFile::kTemporaryPage);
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
    dos::KeepFile(page_.identity);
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
    dos::OwnRunFile(dos::RunFile::kTemporaryPage, temporaryDirectory_.handle(), temporaryEntry_,
                    &temporary_.identity);
  });
}

void PageReplacement::CheckPageUnchanged() const {
  NamingFile(pageName_, pageHostPath_, [&] { CheckUnchanged(); });
}

void PageReplacement::CheckUnchanged() const {
  if (!pageDirectory_.held()) Changed();
  std::optional<host::EntryStatus> now;
  try {
    now = dos::StatusIn(pageDirectory_, pageEntry_);
  } catch (const host::DosError&) {
    Changed();
  }
  if (!now || !Unchanged(page_, *now)) Changed();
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
  if (!source.directoryFound) FailRename(host::kPathNotFound);
  if (!source.found) FailRename(host::kFileNotFound);
  if (!target.directoryFound) FailRename(host::kPathNotFound);
  if (!pageDirectory_.held() || !temporaryDirectory_.held()) FailRename(host::kFileNotFound);
  // Only a file is replaced; anything else that took the name is refused.
  if (!IsFileIn(pageDirectory_, pageEntry_)) FailRename(host::kAccessDenied);

  host::Handle newPage;
  host::Handle oldPage;
  bool carried = false;
  try {
    newPage = dos::OpenFileIn(temporaryDirectory_, temporaryEntry_, host::Access::kRead);
    if (dos::StatusOf(newPage).identity != temporary_.identity) Changed();
    oldPage = dos::OpenFileIn(pageDirectory_, pageEntry_, host::Access::kRead);
    carried = dos::CarryAttributes(oldPage, newPage);
  } catch (const host::DosError& error) {
    if (newPage.open()) dos::CloseQuietly(newPage);
    if (oldPage.open()) dos::CloseQuietly(oldPage);
    if (error.failure.code == host::kFileNotFound || error.failure.code == host::kAccessDenied) {
      Changed();  // the temporary page was taken away or replaced by a link
    }
    FailRename(error.failure);
  } catch (...) {
    if (newPage.open()) dos::CloseQuietly(newPage);
    if (oldPage.open()) dos::CloseQuietly(oldPage);
    throw;
  }
  dos::CloseQuietly(oldPage);
  dos::CloseQuietly(newPage);
  if (!carried) {
    errors::RaiseError(errors::kPermissionDenied, errors::Cause::kAttributesNotCarried);
  }

  try {
    // While another process held the page it may have changed it: a page
    // changed meanwhile is never replaced.
    dos::RenameBetween(temporaryDirectory_, temporaryEntry_, pageDirectory_, pageEntry_, [&] {
      try {
        CheckUnchanged();
      } catch (errors::RaisedError& error) {
        error.detail.cause = errors::Cause::kChangedWhileInUse;
        throw;
      }
    });
  } catch (const host::DosError& error) {
    // A sharing violation: another process held the page, and kept holding
    // it while the host tried again.
    errors::FailureDetail detail;
    detail.hostError = error.failure.hostError;
    if (error.failure.sharingOrLock) detail.cause = errors::Cause::kPageInUse;
    errors::RaiseError(errors::RenameErrorNumber(error.failure), std::move(detail));
  }
  // The page is replaced from here on, whatever the host answers: its old
  // entry can come back only through a crash, and then whole.
  dos::DisownRunFile(dos::RunFile::kTemporaryPage);
  dos::SyncHeldDirectory(pageDirectory_);
  if (!dos::SameDirectory(pageDirectory_, temporaryDirectory_)) {
    dos::SyncHeldDirectory(temporaryDirectory_);
  }
}

}  // namespace files
