#include "support/dos/common/directory_reading.h"
#include "support/dos/common/host_failures.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/common/name_lookup.h"

namespace host {
namespace {

using lean::Text;
using lean::View;

// What stands at `path`, links followed; a link that leads nowhere (or
// round in a loop) is still an entry of that name.
bool Describe(Handle base, const Text& path, FoundName& found) {
  EntryStatus status;
  if (!StatusAt(base, path.c_str(), Links::kFollowed, status).failed()) {
    found.kind = status.kind;
    found.readOnly = status.readOnly;
    found.size = status.size;
    return true;
  }
  if (StatusAt(base, path.c_str(), Links::kNotFollowed, status).failed()) return false;
  found.kind = EntryKind::kLink;
  return true;
}

}  // namespace

FoundName FindEntry(Handle base, View directory, View name) {
  FoundName found;
  // The exact spelling first: one status call where the name is as given.
  if (Describe(base, JoinHostPath(directory, name), found)) {
    found.spelled = name;
    return found;
  }
  const Text directoryPath(directory);
  DirectoryReader reader(base, directoryPath.empty() ? "." : directoryPath.c_str());
  if (IsHandleLimit(FailureOf(reader.error()))) {
    found.error = reader.error();
    return found;
  }
  View candidate;
  EntryKind told = EntryKind::kUnknown;
  while (reader.Next(candidate, told)) {
    if (candidate == "." || candidate == "..") continue;
    if (EqualFolded(candidate, name) && (found.spelled.empty() || candidate < found.spelled)) {
      found.spelled = candidate;
    }
  }
  if (!found.spelled.empty() && !Describe(base, JoinHostPath(directory, found.spelled), found)) {
    found.kind = EntryKind::kMissing;  // gone meanwhile: the spelling is kept all the same
  }
  return found;
}

HostLookup LookUp(Handle base, View start, const Components& components, size_t known) {
  HostLookup result;
  result.path = start;
  result.directoryFound = true;
  result.found = true;
  // The start, the working directory and its parents are directories as
  // they stand.
  result.kind = EntryKind::kDirectory;
  for (size_t i = 0; i < known && i < components.size(); ++i) {
    result.path = JoinHostPath(result.path, components[i]);
  }
  for (size_t i = known; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    FoundName entry;
    if (result.directoryFound) entry = FindEntry(base, result.path, components[i]);
    if (entry.error.failed()) {
      result.error = entry.error;
      return result;
    }
    result.path = JoinHostPath(result.path, entry.spelled.empty() ? components[i] : entry.spelled);
    result.kind = entry.kind;
    result.readOnly = entry.readOnly;
    if (entry.spelled.empty()) {
      result.found = false;
      if (!last) result.directoryFound = false;
    } else if (!last && entry.kind != EntryKind::kDirectory) {
      result.directoryFound = false;
      result.found = false;
    }
  }
  return result;
}

}  // namespace host
