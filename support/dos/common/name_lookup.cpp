// A path looked up component by component, each as FindEntry finds it on
// the host.

#include "support/dos/common/name_lookup.h"

#include "support/dos/common/host_paths.h"

namespace host {

using lean::View;

FoundName FindNamedEntry(Handle base, View directory, View written) {
  FoundName found = FindEntry(base, directory, written);
  const View read = EntryNameOf(written);
  if (found.spelled.empty() && !found.error.failed() && read.size() != written.size()) {
    found = FindEntry(base, directory, read);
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
  // Components spelled as the host spells them may be found by one status
  // call for all of them.
  if (components.size() > known + 1) {
    lean::Text exact = result.path;
    for (size_t i = known; i < components.size(); ++i) exact = JoinHostPath(exact, components[i]);
    if (FoundAsSpelled(base, exact, result)) return result;
  }
  for (size_t i = known; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    FoundName entry;
    if (result.directoryFound) entry = FindNamedEntry(base, result.path, components[i]);
    if (entry.error.failed()) {
      result.error = entry.error;
      return result;
    }
    result.path = JoinHostPath(
        result.path, entry.spelled.empty() ? EntryNameOf(components[i]) : entry.spelled.view());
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
