// Windows has no owners for a walk to judge, and no root whose rights a run
// could lend: a path is the host's own lookup, its last component's
// directory held as the POSIX walk holds it.

#include "host/file_handles.h"
#include "host/host_paths.h"
#include "host/path_walk.h"

namespace host {

unsigned ProcessUser() { return 0; }

void TellChildrenStartedAsRoot() {}

GroundRules InheritedGroundRules() { return {}; }

bool OthersMayWrite(Handle, bool& byAcl) {
  byAcl = false;
  return false;
}

bool JudgeOwnFile(Handle, Refusal&) { return true; }

Walk WalkPath(Handle base, lean::View path, LastLink) {
  Walk walk;
  const lean::View name = LastComponentOfHostPath(path);
  const bool directory = name.empty() || name == "." || path.ends_with("/") || path.ends_with("\\");
  const lean::Text held = directory ? lean::Text(path) : ParentOfHostPath(path);
  const Opened opened =
      OpenDirectory(base, held.empty() ? "." : held.c_str(), DirectoryUse::kNaming);
  if (!opened.handle.open()) {
    walk.error = opened.error;
    return walk;
  }
  walk.directory = opened.handle;
  walk.name = directory ? lean::View(".") : name;
  return walk;
}

}  // namespace host
