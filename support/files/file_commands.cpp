// Deleting and renaming files by name.

#include "support/dos/common/host_errors.h"
#include "support/dos/host_files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/file_search.h"

namespace files {
namespace {

// Wraps a bare DOS code as a failure, so that refusals decided here get their number from the same
// table as those the host raises.
[[noreturn]] void FailRename(int code) {
  dos::Failure failure;
  failure.code = code;
  errors::RaiseError(errors::RenameErrorNumber(failure));
}

}  // namespace

// The matches are listed first, then checked and removed one at a time: if the third of three is
// open on a channel, the first two are already gone when the error is raised. With `remove` false
// the same walk runs but only asks CheckRemovable.
void Channels::DeleteMatches(std::string_view name, bool remove) const {
  const ResolvedName full = MakeFullName(name);
  std::vector<FileMatch> matches;
  try {
    matches = FindFiles(full);
  } catch (const dos::DosError& error) {
    errors::RaiseError(errors::DeleteErrorNumber(error.failure));
  }
  if (matches.empty()) errors::RaiseError(errors::kFileNotFound);
  for (const auto& match : matches) {
    if (IsOpenOn(match.fullName)) errors::RaiseError(errors::kFileAlreadyOpen);
    try {
      if (remove) {
        dos::RemoveFile(match.hostPath);
      } else {
        dos::CheckRemovable(match.hostPath);
      }
    } catch (const dos::DosError& error) {
      errors::RaiseError(errors::DeleteErrorNumber(error.failure));
    }
  }
}

void Channels::DeleteFile(std::string_view name) { DeleteMatches(name, true); }

// No match is a plain false here, where DeleteMatches raises an error; a bad name or a failed
// search still raises.
bool Channels::AnyFileMatches(std::string_view name) const {
  const ResolvedName full = MakeFullName(name);
  try {
    return !FindFiles(full).empty();
  } catch (const dos::DosError& error) {
    errors::RaiseError(errors::DeleteErrorNumber(error.failure));
  }
}

// The order of the checks decides which error is raised when several apply. A new name that is
// already taken is not refused here: the caller must look at `to.found`.
Channels::RenameNames Channels::CheckRename(std::string_view oldName,
                                            std::string_view newName) const {
  RenameNames names;
  names.to = MakeFullName(newName);
  names.from = MakeFullName(oldName);
  if (names.to.wildcards || names.from.wildcards) errors::RaiseError(errors::kBadFileName);
  if (IsOpenOn(names.from.fullName) || IsOpenOn(names.to.fullName)) {
    errors::RaiseError(errors::kFileAlreadyOpen);
  }
  // The directory goes first because `found` is false for a missing directory too, which would
  // then be reported as a missing file.
  if (!names.from.directoryFound) FailRename(dos::kPathNotFound);
  if (!names.from.found) FailRename(dos::kFileNotFound);
  if (!names.to.directoryFound) FailRename(dos::kPathNotFound);
  return names;
}

void Channels::RenameFile(std::string_view oldName, std::string_view newName) {
  const RenameNames names = CheckRename(oldName, newName);
  // The host would replace an existing file; DOS refuses.
  if (names.to.found) FailRename(dos::kAccessDenied);
  try {
    dos::RenameEntry(names.from.hostPath, names.to.hostPath);
  } catch (const dos::DosError& error) {
    errors::RaiseError(errors::RenameErrorNumber(error.failure));
  }
}

}  // namespace files
