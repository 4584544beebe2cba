#include "host/files.h"
#include "host/names.h"
#include "host/rights.h"

namespace host {

// Windows has no owners for a walk to judge, and no root whose rights a run
// could lend: a path is the host's own lookup, its last component's
// directory held as the POSIX walk holds it.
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

// Windows has no root whose rights a run in another user's directory
// could lend: a process has its user's rights alone, whoever owns the
// directory, and nothing is judged or changed here.
lean::Text RootRights::Reason() const { return {}; }

RootRights TakeDirectoryOwnersRights(host::Handle) { return {}; }

}  // namespace host
