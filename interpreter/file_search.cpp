#include "interpreter/file_search.h"

#include "support/dos/common/host_names.h"

namespace tallycmd {
namespace {

// The file at a host path, when a regular file stands there.
void AddWhenFile(const Text& hostPath, List<FoundFile>& files) {
  const dos::EntryInfo info = dos::Inspect(hostPath);
  if (info.kind == dos::EntryKind::kFile) files.push_back({hostPath, info.hidden, info.readOnly});
}

}  // namespace

FileSearch FindFiles(View name, WorkingDirectory& workingDirectory) {
  FileSearch search;
  InterpreterPath path;
  search.hostError = ResolvePath(name, workingDirectory, path);
  search.otherDrive = path.otherDrive;
  if (search.hostError != 0 || path.otherDrive || path.aboveRoot || path.components.empty() ||
      path.endsWithSeparator) {
    return search;
  }
  const Text last = path.components.back();
  path.components.pop_back();
  if (path.known > path.components.size()) path.known = path.components.size();
  const dos::HostLookup directory = path.LookUp();
  // The working directory and its parents are directories as they stand.
  const bool known = path.known == path.components.size();
  if (!directory.found ||
      (!known && dos::Inspect(directory.path).kind != dos::EntryKind::kDirectory))
    return search;
  if (!dos::HasWildcards(last)) {
    const Text spelled = dos::FindEntry(directory.path, last);
    if (!spelled.empty()) AddWhenFile(dos::JoinHostPath(directory.path, spelled), search.files);
    return search;
  }
  List<dos::EntryInfo> entries;
  // A directory that cannot be read holds no match.
  if (dos::ReadDirectory(directory.path, false, entries) != 0) return search;
  for (const dos::EntryInfo& entry : entries) {
    if (entry.kind == dos::EntryKind::kFile && dos::MatchesWildcard(last, entry.name))
      AddWhenFile(dos::JoinHostPath(directory.path, entry.name), search.files);
  }
  return search;
}

}  // namespace tallycmd
