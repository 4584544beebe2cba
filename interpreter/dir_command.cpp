#include "interpreter/dir_command.h"

#include "interpreter/dir_switches.h"
#include "interpreter/dos_paths.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_names.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {
namespace {

enum class Selection { kAll, kPattern, kName };

// What a DIR path stands for: entries of one directory (and, with /S, of
// the directories below it).
struct ListingPlan {
  Text directory;  // host path
  Selection selection = Selection::kAll;
  Text pattern;  // the wildcard, or the one name
};

// False, with the reason reported, when the path stands for nothing to
// list. With /S a plain name is looked for in every directory of the tree,
// so it need not stand in the first one.
bool PlanListing(View text, bool recursive, Session& session, ListingPlan& plan) {
  InterpreterPath path;
  if (const int error = ResolvePath(text, session.workingDirectory(), path)) {
    session.Report(MessageOfHostError(error));
    return false;
  }
  if (path.otherDrive) {
    session.Report(kInvalidDrive);
    return false;
  }
  if (path.aboveRoot) {
    session.Report(kFileNotFound);
    return false;
  }
  const dos::HostLookup whole = path.LookUp();
  if (whole.found && dos::Inspect(whole.path).kind == dos::EntryKind::kDirectory) {
    plan = ListingPlan{whole.path, Selection::kAll, {}};
    return true;
  }
  if (path.components.empty() || path.endsWithSeparator || !whole.directoryFound) {
    session.Report(kFileNotFound);
    return false;
  }
  const Text& last = path.components.back();
  if (dos::HasWildcards(last)) {
    // DIR adds the extension a pattern leaves out: "*" is "*.*".
    Text pattern = last;
    if (pattern.find('.') == Text::npos) pattern += ".*";
    plan = ListingPlan{dos::ParentOfHostPath(whole.path), Selection::kPattern, pattern};
    return true;
  }
  if (!whole.found && !recursive) {
    session.Report(kFileNotFound);
    return false;
  }
  plan = ListingPlan{dos::ParentOfHostPath(whole.path), Selection::kName,
                     dos::LastComponentOfHostPath(whole.path)};
  return true;
}

class Lister {
 public:
  Lister(const DirRequest& request, Session& session) : request_(request), session_(session) {}

  void List(const ListingPlan& plan) {
    if (request_.recursive) {
      // The walk starts at what the path names, a link followed to its
      // directory; it stays on that directory's file system.
      const dos::Identity start = dos::IdentityOf(plan.directory, true);
      if (start.known) {
        ancestors_.push_back(start.object);
        startDevice_ = start.object.device;
      }
    }
    if (!Walk(plan.directory, plan, true)) return;
    if (shown_ == 0) {
      session_.Report(kFileNotFound);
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
  // endless. Gives the directory's identity when the walk enters it.
  dos::Identity Entered(const Text& below) const {
    dos::Identity own = dos::IdentityOf(below, false);
    if (own.symbolicLink || own.object.device != startDevice_) own.known = false;
    for (const dos::ObjectIdentity& ancestor : ancestors_) {
      if (ancestor == own.object) own.known = false;
    }
    return own;
  }

  // False when the listing stops: the directory named cannot be read, or
  // the output cannot be written.
  bool Walk(const Text& directory, const ListingPlan& plan, bool top) {
    lean::List<dos::EntryInfo> entries;
    if (plan.selection != Selection::kName || request_.recursive) {
      const int error = dos::ReadDirectory(directory, request_.attributes.NeedsReadOnly(), entries);
      if (error != 0) {
        // A directory below the one named that cannot be read is passed by.
        if (!top) return true;
        session_.Report(MessageOfHostError(error));
        return false;
      }
    }
    Show(directory, Select(directory, plan, entries));
    if (session_.out().failed()) return false;
    if (!request_.recursive) return true;
    for (const dos::EntryInfo& entry : entries) {
      if (entry.kind != dos::EntryKind::kDirectory) continue;
      if (entry.hidden && !request_.attributes.given) continue;
      const Text below = dos::JoinHostPath(directory, entry.name);
      const dos::Identity identity = Entered(below);
      if (!identity.known) continue;
      ancestors_.push_back(identity.object);
      const bool goOn = Walk(below, plan, false);
      ancestors_.pop_back();
      if (!goOn) return false;
    }
    return true;
  }

  lean::List<dos::EntryInfo> Select(const Text& directory, const ListingPlan& plan,
                                    const lean::List<dos::EntryInfo>& entries) const {
    lean::List<dos::EntryInfo> selected;
    if (plan.selection == Selection::kName) {
      const Text spelled = dos::FindEntry(directory, plan.pattern);
      if (spelled.empty()) return selected;
      dos::EntryInfo entry = dos::Inspect(dos::JoinHostPath(directory, spelled));
      entry.name = spelled;
      if (request_.attributes.Admits(entry)) selected.push_back(lean::Move(entry));
      return selected;
    }
    for (const dos::EntryInfo& entry : entries) {
      if (plan.selection == Selection::kPattern && !dos::MatchesWildcard(plan.pattern, entry.name))
        continue;
      if (request_.attributes.Admits(entry)) selected.push_back(entry);
    }
    return selected;
  }

  void Show(const Text& directory, const lean::List<dos::EntryInfo>& selected) {
    if (selected.empty()) return;
    shown_ += selected.size();
    OutputStream& out = session_.out();
    if (request_.bare) {
      for (const dos::EntryInfo& entry : selected) {
        out.Line(request_.recursive ? DosFormOf(dos::JoinHostPath(directory, entry.name))
                                    : DosSafeName(entry.name));
      }
      return;
    }
    out.Line("");
    out.Line(" Directory of " + DosFormOf(directory));
    out.Line("");
    for (const dos::EntryInfo& entry : selected) {
      Text line = DosSafeName(entry.name);
      const Text size =
          entry.kind == dos::EntryKind::kDirectory
              ? Text("<DIR>")
              : lean::Decimal(dos::HostFileSize(dos::JoinHostPath(directory, entry.name)));
      line.append(line.size() < 24 ? 24 - line.size() : 1, ' ');
      line.append(size.size() < 12 ? 12 - size.size() : 0, ' ');
      line += size;
      out.Line(line);
    }
  }

  const DirRequest& request_;
  Session& session_;
  size_t shown_ = 0;
  unsigned long long startDevice_ = 0;
  lean::List<dos::ObjectIdentity> ancestors_;
};

}  // namespace

void RunDir(const Command& command, const Redirection&, Session& session) {
  const DirRequest request = ParseDirRequest(command.arguments);
  if (request.paths.size() > 1) return session.Report(kTooManyParameters + request.paths[1]);
  ListingPlan plan;
  if (!PlanListing(request.paths.empty() ? View() : View(request.paths.front()), request.recursive,
                   session, plan)) {
    return;
  }
  Lister(request, session).List(plan);
}

}  // namespace tallycmd
