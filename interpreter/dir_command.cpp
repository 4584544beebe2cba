#include "interpreter/dir_command.h"

#include "interpreter/dir_switches.h"
#include "interpreter/dos_paths.h"
#include "interpreter/messages.h"
#include "support/dos/common/directory_reader.h"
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
  // the output cannot be written. The entries are shown as they are met in
  // name order, then the directories among them are walked in that order.
  bool Walk(const Text& directory, const ListingPlan& plan, bool top) {
    dos::SortedDirectory entries;
    if (plan.selection != Selection::kName || request_.recursive) {
      if (const int error = entries.Read(directory.c_str())) {
        // A directory below the one named that cannot be read is passed by.
        if (!top) return true;
        session_.Report(MessageOfHostError(error));
        return false;
      }
    }
    headed_ = false;
    if (plan.selection == Selection::kName) ShowNamed(directory, plan.pattern);
    lean::List<size_t> below;
    for (size_t at = 0; at < entries.size(); ++at) {
      const View name = entries.name(at);
      const dos::EntryInfo& entry = Describe(directory, name, entries, at);
      if (plan.selection != Selection::kName &&
          (plan.selection == Selection::kAll || dos::MatchesWildcard(plan.pattern, name)) &&
          request_.attributes.Admits(entry)) {
        Show(directory, name, entry);
      }
      if (request_.recursive && entry.kind == dos::EntryKind::kDirectory &&
          (!entry.hidden || request_.attributes.given)) {
        below.push_back(at);
      }
    }
    if (session_.out().failed()) return false;
    for (const size_t at : below) {
      const Text inner = dos::JoinHostPath(directory, entries.name(at));
      const dos::Identity identity = Entered(inner);
      if (!identity.known) continue;
      ancestors_.push_back(identity.object);
      const bool goOn = Walk(inner, plan, false);
      ancestors_.pop_back();
      if (!goOn) return false;
    }
    return true;
  }

  // What an entry is, looked at only when the directory does not tell or
  // the read-only flag is asked for. The name is left out: the entry's
  // name stays in the directory's store.
  const dos::EntryInfo& Describe(const Text& directory, View name,
                                 const dos::SortedDirectory& entries, size_t at) {
    described_.hidden = dos::IsHiddenName(name);
    described_.readOnly = false;
    if (request_.attributes.NeedsReadOnly() || !entries.KindTold(at, described_.kind)) {
      const dos::EntryInfo inspected = dos::Inspect(dos::JoinHostPath(directory, name));
      described_.kind = inspected.kind;
      described_.readOnly = inspected.readOnly;
    }
    return described_;
  }

  // The one name a plain path stands for, found whatever its case.
  void ShowNamed(const Text& directory, View wanted) {
    const Text spelled = dos::FindEntry(directory, wanted);
    if (spelled.empty()) return;
    const dos::EntryInfo entry = dos::Inspect(dos::JoinHostPath(directory, spelled));
    if (request_.attributes.Admits(entry)) Show(directory, spelled, entry);
  }

  void Show(const Text& directory, View name, const dos::EntryInfo& entry) {
    ++shown_;
    OutputStream& out = session_.out();
    if (request_.bare) {
      if (request_.recursive) {
        out.Line(DosFormOf(dos::JoinHostPath(directory, name)));
      } else {
        MakeDosSafeName(name, line_);
        out.Line(line_);
      }
      return;
    }
    if (!headed_) {
      out.Line("");
      out.Line(" Directory of " + DosFormOf(directory));
      out.Line("");
      headed_ = true;
    }
    MakeDosSafeName(name, line_);
    const Text size = entry.kind == dos::EntryKind::kDirectory
                          ? Text("<DIR>")
                          : lean::Decimal(dos::HostFileSize(dos::JoinHostPath(directory, name)));
    line_.append(line_.size() < 24 ? 24 - line_.size() : 1, ' ');
    line_.append(size.size() < 12 ? 12 - size.size() : 0, ' ');
    line_ += size;
    out.Line(line_);
  }

  const DirRequest& request_;
  Session& session_;
  size_t shown_ = 0;
  bool headed_ = false;  // the directory's heading is written
  dos::EntryInfo described_;
  Text line_;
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
