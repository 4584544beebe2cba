// Replacing the page at the end of a run: the checks of a delete without
// the delete, then one rename that puts the new page in the old one's place,
// so that the page is never missing and never half written.

#include "support/files/page_replacement.h"

#include "support/dos/common/host_names.h"
#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

[[noreturn]] void FailRename(const dos::Failure& failure) {
  errors::RaiseError(errors::RenameErrorNumber(failure));
}

[[noreturn]] void FailRename(int code) {
  dos::Failure failure;
  failure.code = code;
  FailRename(failure);
}

[[noreturn]] void AccessDenied() { FailRename(dos::kAccessDenied); }

// Where the rename must land: a symbolic link stays a link, and its target
// is replaced. Anything but a file there is refused.
std::string ReplacedFile(const std::string& hostPath) {
  std::string target = hostPath;
  if (dos::StatusOfPath(hostPath, false).symbolicLink) {
    try {
      target = dos::RealPath(hostPath);
    } catch (const dos::DosError&) {
      AccessDenied();  // a dangling link
    }
  }
  if (dos::StatusOfPath(target, true).kind != dos::EntryKind::kFile) AccessDenied();
  return target;
}

// The new page takes the old one's permission bits and, where the process
// may, its owner and group; the owner first, since a change of owner may
// clear set-id bits.
void TakeOverAttributes(const std::string& newPage, const dos::FileStatus& oldPage) {
  const int handle = dos::OpenExisting(newPage, dos::Access::kRead);
  try {
    dos::SetOwner(handle, oldPage.owner, oldPage.group);
    dos::SetPermissions(handle, oldPage.permissions);
  } catch (...) {
    dos::CloseQuietly(handle);
    throw;
  }
  dos::CloseQuietly(handle);
}

}  // namespace

void ReplaceByRename(const Channels& channels, std::string_view oldName, std::string_view newName) {
  const ResolvedName target = MakeFullName(newName);
  const ResolvedName source = MakeFullName(oldName);
  if (target.wildcards || source.wildcards) errors::RaiseError(errors::kBadFileName);
  if (channels.IsOpenOn(source.fullName) || channels.IsOpenOn(target.fullName)) {
    errors::RaiseError(errors::kFileAlreadyOpen);
  }
  if (!source.directoryFound) FailRename(dos::kPathNotFound);
  if (!source.found) FailRename(dos::kFileNotFound);
  if (!target.directoryFound) FailRename(dos::kPathNotFound);
  const std::string& from = source.hostPath;
  try {
    std::string to = target.hostPath;
    if (target.found) {
      to = ReplacedFile(target.hostPath);
      TakeOverAttributes(from, dos::StatusOfPath(to, true));
    }
    dos::RenameEntry(from, to);
    dos::SyncDirectory(dos::ParentOfHostPath(to));
    if (dos::ParentOfHostPath(from) != dos::ParentOfHostPath(to))
      dos::SyncDirectory(dos::ParentOfHostPath(from));
  } catch (const dos::DosError& error) {
    FailRename(error.failure);
  }
}

}  // namespace files
