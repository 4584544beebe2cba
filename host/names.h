#pragma once

// How names stand on the host's paths, and how the host finds them:
// drives, roots, joining and taking paths apart, the working directory's
// path, and one name looked up whatever its case.

#include <stddef.h>
#include <stdint.h>

#include "host/errors.h"
#include "host/files.h"
#include "support/lean/list.h"
#include "support/lean/text.h"

namespace host {

// How DOS names stand on the host's paths: which drives there are, where a
// path starts, how a name is joined to a directory, and the working
// directory. On POSIX the host has one drive, C:, whose root is '/', and
// its current directory is the working directory. On Windows the drives
// are the host's, each with a current directory of its own.

// A path taken apart: its components from the root.
using Components = lean::List<lean::Text>;

// ASCII case folding, by which names are found whatever their case, as DOS
// finds them: a to z become upper case, every other byte stays.
char FoldCase(char c);
bool EqualFolded(lean::View a, lean::View b);
lean::Text FoldedCopy(lean::View text);

// On POSIX a name that begins with '.' is hidden: the host has no hidden
// attribute.
inline bool IsHiddenName(lean::View name) { return !name.empty() && name.front() == '.'; }

// The drive that names without one are on.
char CurrentDrive();

// True for a drive the host has; `letter` in either case.
bool DriveExists(char letter);

// A separator of the host's paths: '/' on POSIX; '\' or '/' on Windows.
bool IsPathSeparator(char c);

// Where a host path starts, as DOS writes it: "C:" on POSIX, whose one
// drive holds every path; on Windows the drive the path names ("D:"), "\"
// for a network path, else nothing. `rest` is what follows.
lean::View DosRootOf(lean::View hostPath, lean::View& rest);

// The host path of the root of `drive` (folded), a drive the host has.
lean::View RootPath(char drive);

// A directory's host path and a name in it; an empty directory or "." is
// where the path starts, and the name alone stands for it.
lean::Text JoinHostPath(lean::View directory, lean::View name);

// The directory that holds what a host path names: the root for the root
// and what stands in it; "." for a name without a directory.
lean::Text ParentOfHostPath(lean::View path);

// The last component of a host path: the name it has in its directory.
lean::View LastComponentOfHostPath(lean::View path);

// A host path from the root of `drive` through `components`.
lean::Text HostPathOf(char drive, const Components& components);

// The working directory's host path as the host tells it (the directory
// may have been removed: then only the error).
HostError ReadCurrentDirectory(lean::Text& path);
// The components below the root of the current directory of `drive`
// (folded), as the host spells them: the working directory's for the
// current drive.
HostError ReadCurrentDirectory(char drive, Components& components);

// Makes the host path `path` the working directory, as cd does (on Windows
// with its drive, as cd /d does).
HostError ChangeCurrentDirectory(const char* path);

// Names looked up on the host as DOS finds them, whatever their case: an
// exact spelling wins, otherwise the first case-insensitive match in byte
// order. A name that matches nothing keeps the spelling given, so that a
// file made under it is made as the program spelled it.

struct FoundName {
  lean::Text spelled;  // as the host spells it; empty when nothing matches
  // What it is, links followed (kLink for a link that leads nowhere), and
  // its status's read-only flag and size.
  EntryKind kind = EntryKind::kMissing;
  bool readOnly = false;
  uint64_t size = 0;
  // DOS's hidden and system attributes, as a directory tells them
  // (ToldEntry in directories.h).
  bool hidden = false;
  bool system = false;
  // The directory could not be read for want of handles: the name is not
  // missing, it could not be looked for. Any other failure to read the
  // directory leaves it without entries.
  HostError error;
};

// One name looked up in the directory `directory` names under `base`.
FoundName FindEntry(Handle base, lean::View directory, lean::View name);

// True, with the status of what it names (links followed), where the host
// can tell from the path alone that it stands as spelled, every component a
// match; false where the components are to be looked up one by one.
bool FoundAsSpelled(Handle base, const lean::Text& path, EntryStatus& status);

}  // namespace host
