#pragma once

// How DOS names stand on the host: one drive C: whose root is '/', names
// looked up case-insensitively, hidden dot-names, read-only files without
// the owner's write permission. The program and the companion interpreter
// share this mapping.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/dos/common/host_handles.h"

namespace dos {

inline constexpr char kOnlyDrive = 'C';

// True for the host's one drive; `letter` in either case.
bool DriveExists(char letter);

// The working directory's components, as the host spells them. Throws
// DosError when the host cannot say (the directory was removed, say).
std::vector<std::string> CurrentDirectoryComponents();

// ASCII case folding, the only folding DOS names know.
char FoldCase(char c);
bool EqualFolded(std::string_view a, std::string_view b);

// A byte that no DOS name may hold: a control byte, or one of the double
// quote, "+", ",", ":", ";", "<", "=", ">", "[", "]" and "|".
bool IsForbiddenInName(unsigned char c);

// "*" and "?" in a name.
bool HasWildcards(std::string_view name);

// DOS matching, case-insensitive: the name part and the extension (after
// the last dot) are matched separately; "*" runs to the end of its part and
// "?" matches one character or none at the part's end. "*.*" matches every
// name; a pattern without a dot matches names without an extension.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// A name that begins with '.' is hidden.
inline bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

struct EntryInfo {
  std::string name;  // as the host spells it
  EntryKind kind = EntryKind::kMissing;
  bool hidden = false;
  bool readOnly = false;  // no write permission for the owner
};

// What stands at a host path (symbolic links followed; a dangling link is
// an entry of kind kOther).
EntryInfo Inspect(const std::string& hostPath);

// One name looked up in a host directory: an exact spelling wins, otherwise
// the first case-insensitive match in byte order.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name);

// A path of components from the root, each looked up in turn.
struct HostLookup {
  std::string path;             // found components in the host's spelling
  bool directoryFound = false;  // every component but the last is a directory
  bool found = false;           // the last component exists
};
HostLookup LookUp(const std::vector<std::string>& components);

// A path as a person writes it, in DOS form ("C:\SITE\FILES", "..\x") or
// host form ("/srv/files", "files/util") alike, long names allowed, as
// components from the root with "." and ".." applied.
struct LongPath {
  std::vector<std::string> components;
  bool endsWithSeparator = false;  // "files\": only a directory will do
  bool aboveRoot = false;          // ".." past the root: names nothing
  bool otherDrive = false;         // a drive letter that is not the host's
  bool operator==(const LongPath&) const = default;
};

// True when the path leaves the root to the working directory.
bool IsRelativeLongPath(std::string_view text);

// Pure: the working directory comes from the caller.
LongPath ParseLongPath(std::string_view text, const std::vector<std::string>& workingDirectory);

// Joins a host directory and a name.
std::string JoinHostPath(const std::string& directory, std::string_view name);

// The directory that holds what an absolute host path names ("/" for the
// root and what stands in it); "." for a name without a directory.
std::string ParentOfHostPath(std::string_view path);

// The entries of a host directory (never "." or ".."), sorted by name in
// byte order. With `withKinds` every entry's kind and read-only flag are
// filled in; otherwise only what the directory itself tells.
std::vector<EntryInfo> ListDirectory(const std::string& directory, bool withKinds);

}  // namespace dos
