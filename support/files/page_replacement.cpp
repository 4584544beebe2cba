// Replacing the page at the end of a run: the checks of a delete without the
// delete, then one rename that puts the new page in the old one's place, so
// that the page is never missing and never half written. The page's
// directory and the temporary page's are held from the moment each file is
// opened, so that every later step reaches the files the run opened.

#include "support/files/page_replacement.h"

#include "support/dos/dos_error.h"
#include "support/dos/file_attributes.h"
#include "support/dos/host_files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

[[noreturn]] void FailRename(const dos::Failure& failure) {
  errors::RaiseHostFailure(errors::RenameErrorNumber(failure), failure);
}

[[noreturn]] void FailRename(int code) {
  dos::Failure failure;
  failure.code = code;
  FailRename(failure);
}

// Another process changed a file the run holds: DOS's sharing violation.
[[noreturn]] void Changed() { errors::RaiseError(errors::kPermissionDenied); }

struct Held {
  dos::DirectoryHandle directory;
  std::string entry;
  dos::FileIdentity identity;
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
  held.identity = channels.IdentityOf(number);
  try {
    dos::HeldEntry entry = dos::HoldEntryAt(resolved.base, resolved.hostPath);
    held.directory = std::move(entry.directory);
    held.entry = std::move(entry.name);
    const auto there = dos::IdentityIn(held.directory, held.entry);
    if (!there || !there->SameFile(held.identity)) Changed();
  } catch (const dos::DosError& error) {
    if (errors::IsHandleLimit(error.failure)) errors::RaiseError(errors::kTooManyFiles);
    Changed();
  }
  return held;
}

}  // namespace

void PageReplacement::HoldPage(const Channels& channels, int number, std::string_view pageName) {
  pageName_ = pageName;
  pageHostPath_ = MakeFullName(pageName, channels.WorkingDirectory()).hostPath;
  NamingFile(pageName_, pageHostPath_, [&] {
    Held held = HoldOpenFile(channels, number, pageName);
    pageDirectory_ = std::move(held.directory);
    pageEntry_ = std::move(held.entry);
    page_ = held.identity;
  });
}

void PageReplacement::HoldTemporaryPage(const Channels& channels, int number,
                                        std::string_view temporaryName) {
  const std::string hostPath = MakeFullName(temporaryName, channels.WorkingDirectory()).hostPath;
  NamingFile(temporaryName, hostPath, [&] {
    Held held = HoldOpenFile(channels, number, temporaryName);
    temporaryDirectory_ = std::move(held.directory);
    temporaryEntry_ = std::move(held.entry);
    temporary_ = held.identity;
  });
}

void PageReplacement::CheckPageUnchanged() const {
  NamingFile(pageName_, pageHostPath_, [&] { CheckUnchanged(); });
}

void PageReplacement::CheckUnchanged() const {
  if (!pageDirectory_.held()) Changed();
  std::optional<dos::FileIdentity> now;
  try {
    now = dos::IdentityIn(pageDirectory_, pageEntry_);
  } catch (const dos::DosError&) {
    Changed();
  }
  if (!now || *now != page_) Changed();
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
  if (!dos::IsFileIn(pageDirectory_, pageEntry_)) FailRename(dos::kAccessDenied);

  int newPage = -1;
  int oldPage = -1;
  bool carried = false;
  try {
    newPage = dos::OpenFileIn(temporaryDirectory_, temporaryEntry_, dos::Access::kRead);
    if (!dos::IdentityOf(newPage).SameFile(temporary_)) Changed();
    oldPage = dos::OpenFileIn(pageDirectory_, pageEntry_, dos::Access::kRead);
    carried = dos::CarryAttributes(oldPage, newPage);
  } catch (const dos::DosError& error) {
    if (newPage >= 0) dos::CloseQuietly(newPage);
    if (oldPage >= 0) dos::CloseQuietly(oldPage);
    if (error.failure.code == dos::kFileNotFound || error.failure.code == dos::kAccessDenied) {
      Changed();  // the temporary page was taken away or replaced by a link
    }
    FailRename(error.failure);
  } catch (...) {
    if (newPage >= 0) dos::CloseQuietly(newPage);
    if (oldPage >= 0) dos::CloseQuietly(oldPage);
    throw;
  }
  dos::CloseQuietly(oldPage);
  dos::CloseQuietly(newPage);
  if (!carried) errors::RaiseError(errors::kPermissionDenied);

  try {
    dos::RenameBetween(temporaryDirectory_, temporaryEntry_, pageDirectory_, pageEntry_);
  } catch (const dos::DosError& error) {
    FailRename(error.failure);
  }
  // The page is replaced from here on, whatever the host answers: its old
  // entry can come back only through a crash, and then whole.
  dos::SyncHeldDirectory(pageDirectory_);
  if (!dos::SameDirectory(pageDirectory_, temporaryDirectory_)) {
    dos::SyncHeldDirectory(temporaryDirectory_);
  }
}

}  // namespace files
