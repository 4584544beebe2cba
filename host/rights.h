#pragma once

// Whose ground a run keeps to, and root's rights: paths followed only over
// ground of the run's own, and root's run in another user's directory
// becoming that user's.

#include "host/errors.h"
#include "host/files.h"
#include "support/lean/text.h"

namespace host {

// Paths followed only over ground of the run's own: one component at a time
// from held handles, each directory and link judged by whose it is before
// the walk goes on through it, as systemd's chase() with CHASE_SAFE and
// sudoedit's secure directories walk a path, and as Apache follows links
// with SymLinksIfOwnerMatch. What a walk ends at is held, so that whoever
// renames or links names on its way afterwards sends nothing elsewhere.
// Only POSIX has owners to judge; on Windows a walk is the host's own
// lookup of the path.

// Whose ground a process keeps to: its run's user's and root's. Set once,
// where the process knows who it runs for; until then nothing is judged.
struct GroundRules {
  unsigned user = 0;  // the run's user
  // A link on the way, the last one included, is followed only when it is
  // the run's user's or root's.
  bool links = false;
  // Root started the run: every directory on the way must be the run's
  // user's or root's too, and one of root's must be writable by root alone,
  // sticky bit or not (the sticky bit keeps others from removing root's
  // names, not from making their own beside them). A directory of the run's
  // user's is that user's ground, whoever else may write it, as the working
  // directory is.
  bool directories = false;
};
void SetGroundRules(const GroundRules& rules);
const GroundRules& CurrentGroundRules();

// The POSIX host's user of the process (0 on Windows).
unsigned ProcessUser();

// The environment entry by which a run that root started, and that has
// become another user, tells the processes it starts so: they keep to the
// ground it keeps to, as that user.
inline constexpr const char* kStartedAsRootName = "TALLYUP_STARTED_AS_ROOT";
// Tells them so from now on.
void TellChildrenStartedAsRoot();
// The rules of a process that a run starts: a process of root's keeps to
// root's ground, and so does one that the entry above says root started;
// any other judges nothing.
GroundRules InheritedGroundRules();

// What ends a walk.
enum class Trespass : unsigned char {
  kNone,
  kLinkOwner,       // a link of another user's
  kDirectoryOwner,  // a directory of another user's
  kOthersMayWrite,  // a directory of root's that others may write
  // A file that must be of the run's own (a settings file), judged by
  // JudgeOwnFile:
  kFileOwner,           // another user's
  kFileOthersMayWrite,  // one that others may write
};

struct Refusal {
  Trespass trespass = Trespass::kNone;
  lean::Text path;  // the entry the walk would have gone through, as a person reads it
  unsigned owner = 0;
  unsigned mode = 0;   // its permission bits
  bool byAcl = false;  // an access ACL lets others write it
};

// What the entry is, for a person: "a directory of uid 1234, neither root's
// nor the run's user's"; and the same behind its path and ": ".
lean::Text RefusalReason(const Refusal& refusal);
lean::Text RefusalText(const Refusal& refusal);

// Whether anyone but its owner (and root) may write what `handle` holds
// open: its group or others by the mode bits, or, where it has an access
// ACL, any entry of the ACL but root's own and the owner's, as far as the
// ACL's mask lets it; `byAcl` says whether an ACL said so. A sticky bit
// changes nothing. Windows judges nothing.
bool OthersMayWrite(Handle handle, bool& byAcl);

// Whether the open file `file` is the run's user's or root's and no one
// else may write it (by its mode or its access ACL), as OpenSSH's
// StrictModes judges the files it reads; false, with why in `refusal`
// (its path left for the caller), otherwise. Windows judges nothing.
bool JudgeOwnFile(Handle file, Refusal& refusal);

// Where a path leads: the directory that holds its last component, held
// (the caller closes it), and that component's name in it ("." where the
// path names a directory itself: "D/." holds D).
struct Walk {
  Handle directory;
  lean::Text name;
  // The walk followed the last component where it was a link (POSIX): what
  // the name stands for in the directory is no link, and one that takes it
  // since is no way on.
  bool lastResolved = false;
  HostError error;  // the host failed on the way: a directory missing, a loop of links
  Refusal refusal;  // the walk reached another's ground
  bool ended() const { return error.failed() || refusal.trespass != Trespass::kNone; }
};

enum class LastLink {
  kFollowed,     // a link as the last component is followed to what it leads to
  kNotFollowed,  // it is the entry itself (judged by its owner all the same)
};

// Walks `path` from `base` (the root for an absolute path; `base` itself is
// not judged: it is the run's own, judged where it was taken). A component
// that is missing ends the walk there without an error: the directory
// holds it and the caller's open finds it missing. On a failure or a
// refusal no handle is held.
Walk WalkPath(Handle base, lean::View path, LastLink last);

// Root never lends its rights to whoever may write its working directory.
// In a directory that another user owns, the whole run runs as that user:
// its uid, its primary group and its supplementary groups, and every command
// the run starts with it; whatever that user does to the directory then
// gains nothing that user does not already have. A directory of root's own
// that others may write is not run in at all. A root run in a directory only
// root may write is as it always was.

enum class RootRun {
  kUnchanged,       // not root, or root in a directory that only root may write
  kAsOwner,         // root in another user's directory: the process is that user now
  kOthersMayWrite,  // root's own directory, which others may write: the run must stop
  kOwnerNotTaken,   // another user's directory whose user could not be become: the run must stop
};

struct RootRights {
  RootRun run = RootRun::kUnchanged;
  // Root started the run: whatever the run is now, every name it follows
  // keeps to root's ground and its user's (the ground rules above).
  bool asRoot = false;
  unsigned owner = 0;  // the directory's owner
  // The user the run runs as from now on, where the host has user ids
  // (host::EntryStatus::owner); host::kUnknownOwner where it has none.
  unsigned user = host::kUnknownOwner;
  unsigned mode = 0;      // its permission bits
  bool byAcl = false;     // an access ACL lets others write it
  host::HostError error;  // the host's report of the change of user that failed

  // Why the run must stop, for a person: "writable by others (mode 0777)".
  lean::Text Reason() const;
};

// Judges the directory of `directory` (held open by the caller) and, for root
// in another user's directory, becomes that user for good: every handle the
// caller left open above the standard ones is closed first (but
// `directory`), and the change is checked to hold, so that the process
// cannot become root again. Meant for
// the start of the program, before any file of the run is opened.
RootRights TakeDirectoryOwnersRights(host::Handle directory);

}  // namespace host
