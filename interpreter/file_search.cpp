#include "interpreter/file_search.h"

#include "interpreter/dos_paths.h"
#include "support/dos/common/host_names.h"

namespace tallycmd {
namespace {

FoundFile FoundFileAt(const Text& hostPath) {
  const dos::EntryInfo info = dos::Inspect(hostPath);
  return FoundFile{hostPath, info.hidden, info.readOnly};
}

}  // namespace

FileSearch FindFiles(View name) {
  FileSearch search;
  InterpreterPath path;
  search.hostError = ResolvePath(name, path);
  search.otherDrive = path.otherDrive;
  if (search.hostError != 0 || path.otherDrive || path.aboveRoot || path.components.empty() ||
      path.endsWithSeparator) {
    return search;
  }
  const Text last = path.components.back();
  path.components.pop_back();
  const dos::HostLookup directory = dos::LookUp(path.components);
  if (!directory.found || dos::Inspect(directory.path).kind != dos::EntryKind::kDirectory)
    return search;
  if (!dos::HasWildcards(last)) {
    const Text spelled = dos::FindEntry(directory.path, last);
    if (spelled.empty()) return search;
    const Text hostPath = dos::JoinHostPath(directory.path, spelled);
    if (dos::Inspect(hostPath).kind == dos::EntryKind::kFile)
      search.files.push_back(FoundFileAt(hostPath));
    return search;
  }
  List<dos::EntryInfo> entries;
  // A directory that cannot be read holds no match.
  if (dos::ReadDirectory(directory.path, false, entries) != 0) return search;
  for (const dos::EntryInfo& entry : entries) {
    if (entry.kind == dos::EntryKind::kFile && dos::MatchesWildcard(last, entry.name))
      search.files.push_back(FoundFileAt(dos::JoinHostPath(directory.path, entry.name)));
  }
  return search;
}

}  // namespace tallycmd
