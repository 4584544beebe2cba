/*
 * Resolves a name, looks up the directory before its last component and collects the regular files
 * there that the component matches. An empty list without an error is a normal answer, also for a
 * missing or unreadable directory.
 */
#include "interpreter/named_files.h"

#include "support/dos/common/file_search.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/common/name_lookup.h"

namespace tallycmd {

NamedFiles FilesNamed(View name, CurrentDirectory& currentDirectory, bool readOnly) {
  NamedFiles named;
  ReachedPath reached;
  named.hostError = ResolvePath(name, currentDirectory, reached);
  const host::LongPath& path = reached.path;
  // Copied before the early return, since RunIf needs it to tell another drive from a host error.
  named.otherDrive = path.otherDrive;
  if (named.hostError.failed() || path.otherDrive || path.aboveRoot || path.components.empty() ||
      path.endsWithSeparator) {
    return named;
  }
  const Text& last = path.components.back();
  // Cannot wrap below zero: an empty component list has already returned.
  const host::HostLookup directory = LookUpComponents(reached, path.components.size() - 1);
  if (!directory.found || directory.kind != host::EntryKind::kDirectory) return named;
  host::SearchRequest request;
  // The read-only status is requested only for a caller that wants it; RunIf passes false.
  request.statusOfMatches = readOnly;
  host::FileSearch search;
  // A directory that cannot be read holds no match.
  if (search.Start(host::kWorkingDirectory, directory.path, last, request).failed()) return named;
  host::FoundEntry entry;
  while (search.Next(entry)) {
    if (entry.kind != host::EntryKind::kFile) continue;
    named.files.push_back({host::JoinHostPath(directory.path, entry.name), entry.hidden,
                           entry.system, entry.readOnly});
  }
  return named;
}

}  // namespace tallycmd
