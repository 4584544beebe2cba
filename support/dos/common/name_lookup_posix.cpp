#include "support/dos/common/directory_reading.h"
#include "support/dos/common/dos_names.h"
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
    found.hidden = IsHiddenName(name);
    return found;
  }
  const Text directoryPath(directory);
  DirectoryReader reader(base, directoryPath.empty() ? "." : directoryPath.c_str());
  if (IsHandleLimit(FailureOf(reader.error()))) {
    found.error = reader.error();
    return found;
  }
  ToldEntry told;
  while (reader.Next(told)) {
    const View candidate = told.name;
    if (candidate == "." || candidate == "..") continue;
    if (EqualFolded(candidate, name) && (found.spelled.empty() || candidate < found.spelled)) {
      found.spelled = candidate;
    }
  }
  if (!found.spelled.empty() && !Describe(base, JoinHostPath(directory, found.spelled), found)) {
    found.kind = EntryKind::kMissing;  // gone meanwhile: the spelling is kept all the same
  }
  found.hidden = IsHiddenName(found.spelled);
  return found;
}

}  // namespace host
