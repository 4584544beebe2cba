#include "interpreter/dir_command.h"

#include "interpreter/dir_switches.h"
#include "interpreter/messages.h"
#include "interpreter/path_resolution.h"
#include "support/dos/common/dos_names.h"
#include "support/dos/common/entry_status.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/file_search.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/common/name_lookup.h"
#include "support/dos/common/path_walk.h"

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
  const host::LongPath& path = reached.path;
  if (path.aboveRoot) {
    session.Report(Message::kFileNotFound);
    return false;
  }
  const host::HostLookup whole = LookUpComponents(reached, path.components.size());
  if (whole.found && whole.kind == host::EntryKind::kDirectory) {
    plan = ListingPlan{host::kWorkingDirectory, whole.path, Selection::kAll, "*.*", {}};
    return true;
  }
  if (path.components.empty() || path.endsWithSeparator || !whole.directoryFound) {
    session.Report(Message::kFileNotFound);
    return false;
  }
  const Text& last = path.components.back();
  if (host::HasWildcards(last)) {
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

class Lister {
 public:
  Lister(const DirRequest& request, Session& session) : request_(request), session_(session) {
    search_.everyEntry = request.recursive;
    // The size is shown beside each name, and a rule may ask for read-only.
    search_.statusOfMatches = request.attributes.NeedsReadOnly() || !request.bare;
  }

  void List(const ListingPlan& plan) {
    base_ = plan.base;
    if (request_.recursive) {
      // The walk starts at what the path names, a link followed to its
      // directory; it stays on that directory's file system.
      host::EntryStatus start;
      if (!host::StatusAt(base_, plan.directory.c_str(), host::Links::kFollowed, start).failed()) {
        ancestors_.push_back(start.identity);
        startVolume_ = start.identity.volume;
      }
    }
    if (!Walk(plan.directory, plan.shown, plan, true)) return;
    if (shown_ == 0) {
      session_.Report(Message::kFileNotFound);
    } else if (!request_.bare) {
      session_.out().Line("");
      session_.out().Line("     " + lean::Decimal(shown_) + " entries listed");
    }
  }

 private:
  // Below the start only real directories of the start's file system are
  // entered: a link is an entry, not a way in (through one a walk could
  // reach the whole host), and another file system is another drive. A
  // directory met again (a bind mount of an ancestor) would make the walk
  // endless.
  bool Enters(const Text& below, host::FileIdentity& identity) const {
    host::EntryStatus own;
    if (host::StatusAt(base_, below.c_str(), host::Links::kNotFollowed, own).failed() ||
        own.kind == host::EntryKind::kLink || own.identity.volume != startVolume_) {
      return false;
    }
    for (const host::FileIdentity& ancestor : ancestors_) {
      if (ancestor == own.identity) return false;
    }
    // Nor a directory off the run's own ground, which a run of root's
    // passes by as it passes a link.
    if (host::CurrentGroundRules().directories) {
      const host::Walk walk =
          host::WalkPath(base_, host::JoinHostPath(below, "."), host::LastLink::kNotFollowed);
      if (walk.ended()) return false;
      host::CloseHandle(walk.directory);
    }
    identity = own.identity;
    return true;
  }

  // False when the listing stops: the directory named cannot be read, or
  // the output cannot be written. The entries are shown as they are met in
  // name order, then the directories among them are walked in that order.
  bool Walk(const Text& directory, const Text& shown, const ListingPlan& plan, bool top) {
    host::FileSearch entries;
    if (const host::HostError error = entries.Start(base_, directory, plan.pattern, search_);
        error.failed()) {
      // A directory below the one named that cannot be read is passed by.
      if (!top) return true;
      session_.Report(MessageOf(host::FailureOf(error), HostOperation::kFinding));
      return false;
    }
    headed_ = false;
    lean::List<View> below;
    host::FoundEntry entry;
    while (entries.Next(entry)) {
      if (entry.matches && request_.attributes.Admits(entry)) Show(shown, entry);
      if (request_.recursive && entry.kind == host::EntryKind::kDirectory &&
          (!entry.hidden || request_.attributes.given)) {
        below.push_back(entry.name);
      }
    }
    if (session_.out().failed()) return false;
    for (const View name : below) {
      const Text inner = host::JoinHostPath(directory, name);
      host::FileIdentity identity;
      if (!Enters(inner, identity)) continue;
      ancestors_.push_back(identity);
      const bool goOn = Walk(inner, host::JoinHostPath(shown, name), plan, false);
      ancestors_.pop_back();
      if (!goOn) return false;
    }
    return true;
  }

  // `shown` is the entry's directory as a person reads it.
  void Show(const Text& shown, const host::FoundEntry& entry) {
    ++shown_;
    OutputStream& out = session_.out();
    if (request_.bare) {
      if (request_.recursive) {
        out.Line(host::DosFormOf(host::JoinHostPath(shown, entry.name)));
      } else {
        host::MakeDosSafeName(entry.name, line_);
        out.Line(line_);
      }
      return;
    }
    if (!headed_) {
      out.Line("");
      out.Line(" Directory of " + host::DosFormOf(shown));
      out.Line("");
      headed_ = true;
    }
    host::MakeDosSafeName(entry.name, line_);
    const Text size =
        entry.kind == host::EntryKind::kDirectory ? Text("<DIR>") : lean::Decimal(entry.size);
    line_.append(line_.size() < 24 ? 24 - line_.size() : 1, ' ');
    line_.append(size.size() < 12 ? 12 - size.size() : 0, ' ');
    line_ += size;
    out.Line(line_);
  }

  const DirRequest& request_;
  Session& session_;
  host::SearchRequest search_;
  size_t shown_ = 0;
  bool headed_ = false;  // the directory's heading is written
  Text line_;
  host::Handle base_ = host::kWorkingDirectory;
  uint64_t startVolume_ = 0;
  lean::List<host::FileIdentity> ancestors_;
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
      return session.Report(MessageOf(host::FailureOf(error), HostOperation::kFinding));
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
      return session.Report(MessageOf(host::FailureOf(walk.error), HostOperation::kFinding));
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
