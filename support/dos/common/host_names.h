#pragma once

// How DOS names stand on the host: one drive C: whose root is '/', names
// looked up case-insensitively, hidden dot-names, read-only files without
// the owner's write permission. The program and the companion interpreter
// share this mapping.

#include "support/dos/common/host_handles.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace dos {

using lean::List;
using lean::Text;
using lean::View;

// A path as the components below the root, "." and ".." applied.
using Components = List<Text>;

inline constexpr char kOnlyDrive = 'C';

// True for the host's one drive; `letter` in either case.
bool DriveExists(char letter);

// The working directory's components, as the host spells them: 0, or the
// host's errno when it cannot say (the directory was removed, say).
int ReadWorkingDirectory(Components& components);

// ASCII case folding, the only folding DOS names know.
char FoldCase(char c);
bool EqualFolded(View a, View b);

// A byte that no DOS name may hold: a control byte, or one of the double
// quote, "+", ",", ":", ";", "<", "=", ">", "[", "]" and "|".
bool IsForbiddenInName(unsigned char c);

// "*" and "?" in a name.
bool HasWildcards(View name);

// DOS matching, case-insensitive: the name part and the extension (after
// the last dot) are matched separately; "*" runs to the end of its part and
// "?" matches one character or none at the part's end. "*.*" matches every
// name; a pattern without a dot matches names without an extension.
bool MatchesWildcard(View pattern, View name);

// A name that begins with '.' is hidden.
inline bool IsHiddenName(View name) { return !name.empty() && name.front() == '.'; }

struct EntryInfo {
  Text name;  // as the host spells it
  EntryKind kind = EntryKind::kMissing;
  bool hidden = false;
  bool readOnly = false;  // no write permission for the owner
};

// What stands at a host path (symbolic links followed; a dangling link is
// an entry of kind kOther).
EntryInfo Inspect(const Text& hostPath);

// One name looked up in a host directory: an exact spelling wins, otherwise
// the first case-insensitive match in byte order. Empty when none matches.
Text FindEntry(const Text& directory, View name);

// A path of components from the root, each looked up in turn, except the
// first `known` ones: those are the working directory's (or its parents'),
// which exist as the host spells them.
struct HostLookup {
  Text path;                    // found components in the host's spelling
  bool directoryFound = false;  // every component but the last is a directory
  bool found = false;           // the last component exists
};
HostLookup LookUp(const Components& components, size_t known = 0);

// A path as a person writes it, in DOS form ("C:\SITE\FILES", "..\x") or
// host form ("/srv/files", "files/util") alike, long names allowed, as
// components from the root with "." and ".." applied.
struct LongPath {
  Components components;
  bool endsWithSeparator = false;  // "files\": only a directory will do
  bool aboveRoot = false;          // ".." past the root: names nothing
  bool otherDrive = false;         // a drive letter that is not the host's
  // How many leading components are the working directory's own, in the
  // host's spelling: LookUp need not look for them.
  size_t fromWorkingDirectory = 0;
  bool operator==(const LongPath&) const = default;
};

// True when the path leaves the root to the working directory.
bool IsRelativeLongPath(View text);

// Pure: the working directory comes from the caller.
LongPath ParseLongPath(View text, const Components& workingDirectory);

// Joins a host directory and a name.
Text JoinHostPath(View directory, View name);

// The directory that holds what an absolute host path names ("/" for the
// root and what stands in it); "." for a name without a directory.
Text ParentOfHostPath(View path);

// The last component of a host path: the name it has in its directory.
View LastComponentOfHostPath(View path);

// The entries of a host directory (never "." or ".."), sorted by name in
// byte order. With `withKinds` every entry's kind and read-only flag are
// filled in; otherwise only what the directory itself tells. 0, or the
// host's errno when the directory cannot be read.
int ReadDirectory(const Text& directory, bool withKinds, List<EntryInfo>& entries);

}  // namespace dos
