#include "interpreter/file_search.h"

#include "interpreter/dos_paths.h"
#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_names.h"

namespace tallycmd {
namespace {

FoundFile FoundFileAt(const std::string& hostPath) {
  const dos::EntryInfo info = dos::Inspect(hostPath);
  return FoundFile{hostPath, info.hidden, info.readOnly};
}

}  // namespace

std::vector<FoundFile> FindFiles(std::string_view name) {
  const InterpreterPath path = ResolvePath(name);
  std::vector<FoundFile> found;
  if (path.aboveRoot || path.components.empty() || path.endsWithSeparator) return found;
  const std::vector<std::string> parent(path.components.begin(), path.components.end() - 1);
  const dos::HostLookup directory = dos::LookUp(parent);
  if (!directory.found || dos::Inspect(directory.path).kind != dos::EntryKind::kDirectory)
    return found;
  const std::string& last = path.components.back();
  if (!dos::HasWildcards(last)) {
    const auto spelled = dos::FindEntry(directory.path, last);
    if (!spelled) return found;
    const std::string hostPath = dos::JoinHostPath(directory.path, *spelled);
    if (dos::Inspect(hostPath).kind == dos::EntryKind::kFile)
      found.push_back(FoundFileAt(hostPath));
    return found;
  }
  std::vector<dos::EntryInfo> entries;
  try {
    entries = dos::ListDirectory(directory.path, false);
  } catch (const dos::DosError&) {
    return found;
  }
  for (const dos::EntryInfo& entry : entries) {
    if (entry.kind == dos::EntryKind::kFile && dos::MatchesWildcard(last, entry.name))
      found.push_back(FoundFileAt(dos::JoinHostPath(directory.path, entry.name)));
  }
  return found;
}

}  // namespace tallycmd
