#pragma once

// DOS names as a person writes them, taken apart once for the program and
// the companion interpreter alike: the drive, the path from the root or from
// the working directory, the name and its extension. Pure: nothing is looked
// up here. The program's own rules (eight and three characters, upper case,
// its error numbers) stand on top of this in support/files; the interpreter
// takes long names and host paths ("/srv/files") through the same parse.

#include <stddef.h>

#include "host/names.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace dos {

bool IsSeparator(char c);  // '\' or '/'

// A byte that no DOS name may hold: a control byte, or one of the double
// quote, "+", ",", ":", ";", "<", "=", ">", "[", "]" and "|".
bool IsForbiddenInName(unsigned char c);

// "*" and "?" in a name.
bool HasWildcards(lean::View name);

// A name and its extension: what follows the last dot. A leading dot starts
// a hidden name, not an extension.
struct NameParts {
  lean::View base;
  lean::View extension;
  bool dotted = false;  // a dot stands before the extension, an empty one too
};
NameParts SplitExtension(lean::View name);

// DOS matching, case-insensitive: the name part and the extension are
// matched separately; "*" runs to the end of its part and "?" matches one
// character or none at the part's end. "*.*" matches every name; a pattern
// without a dot matches names without an extension.
bool MatchesWildcard(lean::View pattern, lean::View name);

// The name DOS reads a written component as: trailing dots end the name
// ("README." is README). Components of dots alone and wildcard patterns
// ("*." is the names without an extension) stay as written. On a host
// whose names may end in dots it is the name only where no entry has the
// component's own spelling (FindNamedEntry in dos/lookup.h).
lean::View EntryNameOf(lean::View component);

// A name as written, taken apart. Two characters of which the second is a
// colon are a drive, whatever the first: DOS reads them so, and no name can
// hold a colon.
struct WrittenName {
  bool driveGiven = false;
  char drive = 0;                  // folded, when given: any byte
  bool fromRoot = false;           // a separator follows the drive (or starts the name)
  bool endsWithSeparator = false;  // "files\": only a directory will do
  // Between separators, as written, empty ones left out; "." and ".." too.
  lean::List<lean::View> components;
};
WrittenName ParseWrittenName(lean::View text);

// A path as a person writes it, in DOS form ("C:\SITE\FILES", "..\x") or
// host form ("/srv/files", "files/util") alike, long names allowed, as
// components from the root with "." and ".." applied, each as written.
struct LongPath {
  char drive = 0;                  // folded: the drive written, else the current one
  host::Components components;     // below the drive's root
  bool endsWithSeparator = false;  // only a directory will do
  bool aboveRoot = false;          // ".." past the root: names nothing
  bool otherDrive = false;         // a drive the host does not have
  // How many leading components are the working directory's own, in the
  // host's spelling: a lookup need not look for them.
  size_t fromWorkingDirectory = 0;
  bool operator==(const LongPath&) const = default;
};

// True when the path leaves the root to the working directory.
bool IsRelativeLongPath(lean::View text);

// The drive a path is on, folded: the one written, else the current one.
char WrittenDrive(lean::View text);

// The working directory (the one of the path's drive, WrittenDrive) comes
// from the caller, and only a relative path asks for it.
LongPath ParseLongPath(lean::View text, const host::Components& workingDirectory);

// A host path in DOS form, "C:\..." for an absolute one, each component
// made DOS-safe.
lean::Text DosFormOf(lean::View hostPath);

// A host name with every byte that no DOS name can hold written as '_', so
// that it stays one line and one comma-free item of a listing.
lean::Text DosSafeName(lean::View name);
// The same, in place of what `safe` held, reusing its room.
void MakeDosSafeName(lean::View name, lean::Text& safe);

}  // namespace dos
