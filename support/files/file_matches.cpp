/*
 * Turns a resolved name into the host files it stands for: a plain name gives at most one, a
 * pattern is compared with each entry of its directory, and both pass the same filter.
 */
#include "support/files/file_matches.h"

#include "support/dos/host_directories.h"

namespace files {
namespace {

bool IsSearchable(const dos::EntryInfo& entry) {
  return entry.kind == dos::EntryKind::kFile && !entry.hidden;
}

// Only the DOS name is folded: "index.htm" under "C:\SITE\" gives "C:\SITE\INDEX.HTM", while the
// match's host path keeps the host's spelling.
std::string FullNameOf(const ResolvedName& name, const std::string& hostName) {
  std::string full = name.dosDirectory;
  for (const char c : hostName) full += dos::FoldCase(c);
  return full;
}

}  // namespace

std::vector<FileMatch> MatchFiles(const ResolvedName& name) {
  std::vector<FileMatch> matches;
  if (!name.directoryFound) return matches;
  if (!name.wildcards) {
    if (name.found && IsSearchable(dos::InspectAt(name.base, name.hostPath))) {
      matches.push_back({name.hostPath, name.fullName});
    }
    return matches;
  }
  for (const auto& entry : dos::ListDirectoryAt(name.base, name.hostDirectory)) {
    if (IsSearchable(entry) && dos::MatchesWildcard(name.lastComponent, entry.name)) {
      matches.push_back(
          {dos::JoinPathAt(name.hostDirectory, entry.name.view()), FullNameOf(name, entry.name)});
    }
  }
  return matches;
}

}  // namespace files
