#include "interpreter/dir_command.h"

#include <optional>
#include <string>
#include <vector>

#include "interpreter/command_failure.h"
#include "interpreter/dir_switches.h"
#include "interpreter/dos_paths.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_names.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {
namespace {

enum class Selection { kAll, kPattern, kName };

// What a DIR path stands for: entries of one directory (and, with /S, of
// the directories below it).
struct ListingPlan {
  std::string directory;  // host path
  Selection selection = Selection::kAll;
  std::string pattern;  // the wildcard, or the one name
};

std::string LastNameOf(const std::string& hostPath) {
  return hostPath.substr(hostPath.rfind('/') + 1);
}

// With /S a plain name is looked for in every directory of the tree, so it
// need not stand in the first one.
std::optional<ListingPlan> PlanListing(std::string_view text, bool recursive) {
  const InterpreterPath path = ResolvePath(text);
  if (path.aboveRoot) return std::nullopt;
  const dos::HostLookup whole = dos::LookUp(path.components);
  if (whole.found && dos::Inspect(whole.path).kind == dos::EntryKind::kDirectory)
    return ListingPlan{whole.path, Selection::kAll, {}};
  if (path.components.empty() || path.endsWithSeparator || !whole.directoryFound)
    return std::nullopt;
  const std::string& last = path.components.back();
  if (dos::HasWildcards(last)) {
    // DIR adds the extension a pattern leaves out: "*" is "*.*".
    std::string pattern = last;
    if (pattern.find('.') == std::string::npos) pattern += ".*";
    return ListingPlan{dos::ParentOfHostPath(whole.path), Selection::kPattern, pattern};
  }
  if (whole.found || recursive)
    return ListingPlan{dos::ParentOfHostPath(whole.path), Selection::kName, LastNameOf(whole.path)};
  return std::nullopt;
}

class Lister {
 public:
  Lister(const DirRequest& request, Session& session) : request_(request), session_(session) {}

  void List(const ListingPlan& plan) {
    if (request_.recursive) {
      // The walk starts at what the path names, a link followed to its
      // directory; it stays on that directory's file system.
      if (const auto identity = dos::IdentityOf(plan.directory)) {
        ancestors_.push_back(*identity);
        startDevice_ = identity->device;
      }
    }
    Walk(plan.directory, plan, true);
    if (shown_ == 0) {
      session_.Report(kFileNotFound);
    } else if (!request_.bare) {
      session_.out().Line("");
      session_.out().Line("     " + std::to_string(shown_) + " entries listed");
    }
  }

 private:
  // Below the start only real directories of the start's file system are
  // entered: a link is an entry, not a way in (through one a walk could
  // reach the whole host), and another file system is another drive.
  // Gives the directory's identity when the walk enters it.
  std::optional<dos::ObjectIdentity> Entered(const std::string& below) const {
    const auto own = dos::OwnIdentityOf(below);
    if (!own || own->symbolicLink || own->object.device != startDevice_) return std::nullopt;
    // A directory met again (a bind mount of an ancestor) would make the
    // walk endless.
    for (const auto& ancestor : ancestors_) {
      if (ancestor == own->object) return std::nullopt;
    }
    return own->object;
  }

  void Walk(const std::string& directory, const ListingPlan& plan, bool top) {
    std::vector<dos::EntryInfo> entries;
    if (plan.selection != Selection::kName || request_.recursive) {
      try {
        entries = dos::ListDirectory(directory, request_.attributes.NeedsReadOnly());
      } catch (const dos::DosError&) {
        // A directory below the one named that cannot be read is passed by.
        if (top) throw;
        return;
      }
    }
    Show(directory, Select(directory, plan, entries));
    if (!request_.recursive) return;
    for (const dos::EntryInfo& entry : entries) {
      if (entry.kind != dos::EntryKind::kDirectory) continue;
      if (entry.hidden && !request_.attributes.given) continue;
      const std::string below = dos::JoinHostPath(directory, entry.name);
      const auto identity = Entered(below);
      if (!identity) continue;
      ancestors_.push_back(*identity);
      Walk(below, plan, false);
      ancestors_.pop_back();
    }
  }

  std::vector<dos::EntryInfo> Select(const std::string& directory, const ListingPlan& plan,
                                     const std::vector<dos::EntryInfo>& entries) const {
    std::vector<dos::EntryInfo> selected;
    if (plan.selection == Selection::kName) {
      const std::optional<std::string> spelled = dos::FindEntry(directory, plan.pattern);
      if (!spelled) return selected;
      dos::EntryInfo entry = dos::Inspect(dos::JoinHostPath(directory, *spelled));
      entry.name = *spelled;
      if (request_.attributes.Admits(entry)) selected.push_back(std::move(entry));
      return selected;
    }
    for (const dos::EntryInfo& entry : entries) {
      if (plan.selection == Selection::kPattern && !dos::MatchesWildcard(plan.pattern, entry.name))
        continue;
      if (request_.attributes.Admits(entry)) selected.push_back(entry);
    }
    return selected;
  }

  void Show(const std::string& directory, const std::vector<dos::EntryInfo>& selected) {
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
      std::string line = DosSafeName(entry.name);
      std::string size =
          entry.kind == dos::EntryKind::kDirectory
              ? std::string("<DIR>")
              : std::to_string(dos::HostFileSize(dos::JoinHostPath(directory, entry.name)));
      line.append(line.size() < 24 ? 24 - line.size() : 1, ' ');
      line.append(size.size() < 12 ? 12 - size.size() : 0, ' ');
      out.Line(line + size);
    }
  }

  const DirRequest& request_;
  Session& session_;
  std::size_t shown_ = 0;
  unsigned long long startDevice_ = 0;
  std::vector<dos::ObjectIdentity> ancestors_;
};

}  // namespace

void RunDir(const Command& command, const Redirection&, Session& session) {
  const DirRequest request = ParseDirRequest(command.arguments);
  if (request.paths.size() > 1) Fail(std::string(kTooManyParameters) + request.paths[1]);
  const std::optional<ListingPlan> plan = PlanListing(
      request.paths.empty() ? std::string_view() : request.paths.front(), request.recursive);
  if (!plan) {
    session.Report(kFileNotFound);
    return;
  }
  Lister(request, session).List(*plan);
}

}  // namespace tallycmd
