#include "dos/failures.h"
#include "dos/lookup.h"
#include "dos/names.h"
#include "host/files.h"
#include "host/names.h"
#include "host/rights.h"
#include "interpreter/command_table.h"
#include "interpreter/dir_switches.h"
#include "interpreter/messages.h"
#include "interpreter/path_resolution.h"

namespace tallycmd {
namespace {

enum class Selection { kAll, kPattern, kName };

// What a DIR path stands for: entries of one directory (and, with /S, of
// the directories below it).
struct ListingPlan {
  // Where `directory` starts: the working directory, or the directory a
  // walk over the run's own ground holds.
  host::Handle base = host::kWorkingDirectory;
  Text directory;  // host path, relative to `base` unless from the root
  Selection selection = Selection::kAll;
  Text pattern;  // the wildcard, or the one name
  Text shown;    // the directory as a person reads it, when a listing shows it
};

// False, with the reason reported, when the path stands for nothing to
// list. With /S a plain name is looked for in every directory of the tree,
// so it need not stand in the first one.
bool PlanListing(View text, bool recursive, Session& session, ListingPlan& plan,
                 ReachedPath& reached) {
  if (const Message refusal = ResolvePathOnDrive(text, session.currentDirectory(), reached);
      refusal != Message::kNone) {
    session.Report(refusal);
    return false;
  }
  const dos::LongPath& path = reached.path;
  if (path.aboveRoot) {
    session.Report(Message::kFileNotFound);
    return false;
  }
  const dos::HostLookup whole = LookUpComponents(reached, path.components.size());
  if (whole.found && whole.kind == host::EntryKind::kDirectory) {
    plan = ListingPlan{host::kWorkingDirectory, whole.path, Selection::kAll, "*.*", {}};
    return true;
  }
  if (path.components.empty() || path.endsWithSeparator || !whole.directoryFound) {
    session.Report(Message::kFileNotFound);
    return false;
  }
  const Text& last = path.components.back();
  if (dos::HasWildcards(last)) {
    // DIR adds the extension a pattern leaves out: "*" is "*.*".
    Text pattern = last;
    if (pattern.find('.') == Text::npos) pattern += ".*";
    plan = ListingPlan{host::kWorkingDirectory,
                       host::ParentOfHostPath(whole.path),
                       Selection::kPattern,
                       pattern,
                       {}};
    return true;
  }
  if (!whole.found && !recursive) {
    session.Report(Message::kFileNotFound);
    return false;
  }
  // The name as written: each directory of a walk finds it by its own
  // spelling, else by its DOS reading.
  plan = ListingPlan{
      host::kWorkingDirectory, host::ParentOfHostPath(whole.path), Selection::kName, last, {}};
  return true;
}

// How many directories of a walk's path are held open at most: a deeper
// walk gives the handles of the directories far above back, and opens each
// again from below ("..", checked to be the same directory) on its way up,
// so that a tree of any depth is walked within any limit on open handles.
constexpr size_t kMostHeld = 64;

class Lister {
 public:
  Lister(const DirRequest& request, Session& session) : request_(request), session_(session) {
    search_.everyEntry = request.recursive;
    // The size is shown beside each name, and a rule may ask for read-only.
    search_.statusOfMatches = request.attributes.NeedsReadOnly() || !request.bare;
  }
  ~Lister() {
    for (const Level& level : levels_) {
      if (level.handle.open()) host::CloseHandle(level.handle);
    }
  }
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  void List(const ListingPlan& plan) {
    const bool listed = request_.recursive
                            ? WalkFrom(plan)
                            : ListOne(plan.base, plan.directory, plan.shown, plan, nullptr, true);
    if (!listed) return;
    if (shown_ == 0) {
      session_.Report(Message::kFileNotFound);
    } else if (!request_.bare) {
      session_.out().Line("");
      session_.out().Line("     " + lean::Decimal(shown_) + " entries listed");
    }
  }

 private:
  // A directory of the walk's path, from the start down: its handle
  // (kNoHandle while it is given back) and which directory it is.
  struct Level {
    host::Handle handle;
    host::FileIdentity identity;
  };

  // The walk starts at what the path names, a link followed to its
  // directory; it stays on that directory's file system. Each directory is
  // reached from its parent's handle, never by a path from the start, so
  // that no depth is too deep for the host's paths.
  bool WalkFrom(const ListingPlan& plan) {
    host::Opened start =
        host::OpenDirectory(plan.base, plan.directory.c_str(), host::DirectoryUse::kReading);
    host::EntryStatus status;
    if (start.handle.open() && StatusOf(start.handle, status).failed()) {
      host::CloseHandle(start.handle);
      start.handle = host::kNoHandle;
    }
    if (!start.handle.open()) {
      session_.Report(MessageOf(dos::FailureOf(start.error), HostOperation::kFinding));
      return false;
    }
    levels_.push_back({start.handle, status.identity});
    startVolume_ = status.identity.volume;
    return Walk(plan.shown, plan);
  }

  // The directory the walk stands in now, its handle open.
  host::Handle Here() const { return levels_.back().handle; }

  // False when the listing stops: the directory named cannot be read, or
  // the output cannot be written. The entries are shown as they are met in
  // name order, then the directories among them are walked in that order.
  bool Walk(const Text& shown, const ListingPlan& plan) {
    lean::List<Text> below;
    if (!ListOne(Here(), ".", shown, plan, &below, levels_.size() == 1)) return false;
    for (const Text& name : below) {
      const Text inner = host::JoinHostPath(shown, name);
      if (!Enter(name, inner)) continue;
      const bool goOn = Walk(inner, plan);
      if (!Leave(shown) || !goOn) return false;
    }
    return true;
  }

  // Lists one directory and gathers the directories below it that a walk
  // goes into. One below the start that cannot be read is named and passed
  // by.
  bool ListOne(host::Handle base, const Text& directory, const Text& shown, const ListingPlan& plan,
               lean::List<Text>* below, bool top) {
    dos::FileSearch entries;
    host::HostError error;
    do {
      error = entries.Start(base, directory, plan.pattern, search_);
    } while (HandleLimit(error) && GiveBackOldest());
    if (error.failed()) {
      if (!top) {
        NotListed(shown, error);
        return true;
      }
      session_.Report(MessageOf(dos::FailureOf(error), HostOperation::kFinding));
      return false;
    }
    headed_ = false;
    dos::FoundEntry entry;
    while (entries.Next(entry)) {
      if (entry.matches && request_.attributes.Admits(entry)) Show(shown, entry);
      if (below != nullptr && entry.kind == host::EntryKind::kDirectory &&
          (!entry.hidden || request_.attributes.given)) {
        below->push_back(Text(entry.name));
      }
    }
    return !session_.out().failed();
  }

  // Goes into the directory `name` of the one the walk stands in. Only real
  // directories of the start's file system are entered: a link is an
  // entry, not a way in (through one a walk could reach the whole host),
  // and another file system is another drive. A directory met again (a bind
  // mount of an ancestor) would make the walk endless. A directory that
  // cannot be opened is named, never passed by in silence.
  bool Enter(const Text& name, const Text& shown) {
    while (Held() >= kMostHeld && GiveBackOldest()) {
    }
    host::Opened opened;
    do {
      opened = host::OpenDirectory(Here(), name.c_str(), host::DirectoryUse::kReading,
                                   host::Links::kNotFollowed);
    } while (HandleLimit(opened.error) && GiveBackOldest());
    if (!opened.handle.open()) {
      // A link, or what is no longer a directory, is no way in.
      host::EntryStatus own;
      if (!host::StatusAt(Here(), name.c_str(), host::Links::kNotFollowed, own).failed() &&
          own.kind == host::EntryKind::kDirectory) {
        NotListed(shown, opened.error);
      }
      return false;
    }
    host::EntryStatus own;
    host::HostError error = host::StatusOf(opened.handle, own);
    bool enters = !error.failed() && own.identity.volume == startVolume_;
    for (const Level& level : levels_) enters = enters && level.identity != own.identity;
    enters = enters && OnOwnGround(name, shown, own.identity, error);
    if (!enters) {
      host::CloseHandle(opened.handle);
      if (error.failed()) NotListed(shown, error);
      return false;
    }
    levels_.push_back({opened.handle, own.identity});
    return true;
  }

  // Nor a directory off the run's own ground, which a run of root's lists
  // as an entry but does not enter: the one opened, judged by whose it is,
  // and named when it is another's, so that a count it leaves short is
  // never short without a word. False, with `error` set where the host
  // failed, otherwise.
  bool OnOwnGround(const Text& name, const Text& shown, const host::FileIdentity& opened,
                   host::HostError& error) {
    if (!host::CurrentGroundRules().directories) return true;
    host::Walk walk;
    do {
      walk = host::WalkPath(Here(), host::JoinHostPath(name, "."), host::LastLink::kNotFollowed);
    } while (HandleLimit(walk.error) && GiveBackOldest());
    error = walk.error;
    if (walk.refusal.trespass != host::Trespass::kNone) {
      Text detail = dos::DosFormOf(shown);
      detail += ": ";
      detail += host::RefusalReason(walk.refusal);
      session_.Report(Message::kNotFollowed, detail);
    }
    if (walk.ended()) return false;
    host::EntryStatus judged;
    error = host::StatusOf(walk.directory, judged);
    host::CloseHandle(walk.directory);
    // Another directory took the name meanwhile: it is not the one opened.
    return !error.failed() && judged.identity == opened;
  }

  size_t Held() const {
    size_t held = 0;
    for (const Level& level : levels_) held += level.handle.open() ? 1 : 0;
    return held;
  }

  static bool HandleLimit(host::HostError error) {
    return error.failed() && dos::IsHandleLimit(dos::FailureOf(error));
  }

  // Gives back the handle of the highest directory still held but the one
  // the walk stands in; false when there is none.
  bool GiveBackOldest() {
    for (size_t at = 0; at + 1 < levels_.size(); ++at) {
      if (!levels_[at].handle.open()) continue;
      host::CloseHandle(levels_[at].handle);
      levels_[at].handle = host::kNoHandle;
      return true;
    }
    return false;
  }

  // Back up to the parent, opened again from below where its handle was
  // given back. False, the parent named (`shown`), when it is no longer
  // there: the rest of the walk has lost its way.
  bool Leave(const Text& shown) {
    const Level left = levels_.back();
    levels_.pop_back();
    Level& parent = levels_.back();
    if (!parent.handle.open()) {
      host::Opened opened;
      do {
        opened = host::OpenDirectory(left.handle, "..", host::DirectoryUse::kReading);
      } while (HandleLimit(opened.error) && GiveBackOldest());
      host::EntryStatus status;
      host::HostError error = opened.error;
      if (opened.handle.open()) {
        error = host::StatusOf(opened.handle, status);
        // Moved meanwhile: what stands above is another directory.
        if (!error.failed() && status.identity != parent.identity) error = host::NoSuchEntryError();
      }
      if (error.failed()) {
        if (opened.handle.open()) host::CloseHandle(opened.handle);
        host::CloseHandle(left.handle);
        NotListed(shown, error);
        return false;
      }
      parent.handle = opened.handle;
    }
    host::CloseHandle(left.handle);
    return true;
  }

  // `shown` is the directory as a person reads it.
  void NotListed(const Text& shown, host::HostError error) {
    Text detail = dos::DosFormOf(shown);
    detail += ": ";
    detail += TextOf(MessageOf(dos::FailureOf(error), HostOperation::kFinding));
    session_.Report(Message::kDirectoryNotListed, detail);
  }

  // `shown` is the entry's directory as a person reads it.
  void Show(const Text& shown, const dos::FoundEntry& entry) {
    ++shown_;
    OutputStream& out = session_.out();
    if (request_.bare) {
      if (request_.recursive) {
        out.Line(dos::DosFormOf(host::JoinHostPath(shown, entry.name)));
      } else {
        dos::MakeDosSafeName(entry.name, line_);
        out.Line(line_);
      }
      return;
    }
    if (!headed_) {
      out.Line("");
      out.Line(" Directory of " + dos::DosFormOf(shown));
      out.Line("");
      headed_ = true;
    }
    dos::MakeDosSafeName(entry.name, line_);
    const Text size =
        entry.kind == host::EntryKind::kDirectory ? Text("<DIR>") : lean::Decimal(entry.size);
    line_.append(line_.size() < 24 ? 24 - line_.size() : 1, ' ');
    line_.append(size.size() < 12 ? 12 - size.size() : 0, ' ');
    line_ += size;
    out.Line(line_);
  }

  const DirRequest& request_;
  Session& session_;
  dos::SearchRequest search_;
  size_t shown_ = 0;
  bool headed_ = false;  // the directory's heading is written
  Text line_;
  uint64_t startVolume_ = 0;
  lean::List<Level> levels_;
};

}  // namespace

void RunDir(const Command& command, const Redirection&, Session& session) {
  const DirRequest request = ParseDirRequest(command.arguments);
  if (request.paths.size() > 1) {
    return session.Report(Message::kTooManyParameters, request.paths[1]);
  }
  ListingPlan plan;
  ReachedPath reached;
  if (!PlanListing(request.paths.empty() ? View() : View(request.paths.front()), request.recursive,
                   session, plan, reached)) {
    return;
  }
  // Only a listing that shows where its entries stand asks where that is.
  if (request.recursive || !request.bare) {
    if (const host::HostError error =
            ShownPath(reached, plan.directory, session.currentDirectory(), plan.shown);
        error.failed()) {
      return session.Report(MessageOf(dos::FailureOf(error), HostOperation::kFinding));
    }
  }
  // Root's run lists a directory only over its own ground, and from the
  // directory that walk holds, whoever renames or links names meanwhile.
  // Whose ground that is, is asked here alone: a command that lists
  // nothing pays nothing for it.
  host::SetGroundRules(host::InheritedGroundRules());
  const host::GroundRules& rules = host::CurrentGroundRules();
  if (rules.directories || rules.links) {
    const host::Walk walk =
        host::WalkPath(host::kWorkingDirectory, host::JoinHostPath(plan.directory, "."),
                       host::LastLink::kFollowed);
    if (walk.refusal.trespass != host::Trespass::kNone) {
      return session.Report(Message::kNotFollowed, host::RefusalText(walk.refusal));
    }
    if (walk.error.failed()) {
      return session.Report(MessageOf(dos::FailureOf(walk.error), HostOperation::kFinding));
    }
    plan.base = walk.directory;
    plan.directory = ".";
    Lister(request, session).List(plan);
    host::CloseHandle(walk.directory);
    return;
  }
  Lister(request, session).List(plan);
}

}  // namespace tallycmd
