#pragma once

// Paths as the interpreter takes them, through the one parse of DOS names
// (dos/names.h). A relative path is reached from the
// process's working directory itself, never through a path rebuilt from
// the root: the host looks up only what the path adds, and whoever renames
// a directory above meanwhile sends nothing elsewhere.

#include "dos/lookup.h"
#include "dos/names.h"
#include "host/errors.h"
#include "host/names.h"
#include "interpreter/messages.h"
#include "interpreter/texts.h"

namespace tallycmd {

// The current directory of a drive (the process's working directory for
// the current drive), read from the host when first needed: the
// interpreter never changes it.
class CurrentDirectory {
 public:
  // Null when the host cannot tell; error() says why.
  const host::Components* Components(char drive);
  host::HostError error() const { return error_; }

 private:
  bool read_ = false;
  char drive_ = 0;  // the drive read last
  host::HostError error_;
  host::Components components_;
};

// A path and where its components are looked up from.
struct ReachedPath {
  // From the root when the path starts there or climbs into the working
  // directory's own components (or names the working directory itself, or
  // is on another drive); otherwise the components below the working
  // directory alone, looked up from the working directory itself.
  dos::LongPath path;
  // Where path.components[known] on are looked up: the root, the working
  // directory ("."), or a directory above it ("../..").
  Text start = ".";
  bool fromRoot = false;  // `start` is the root of the path's drive
  size_t known = 0;       // the leading components that `start` stands for
};

// The path a text names, from the working directory for a relative one: no
// failure, or the host's when the working directory cannot be had (it was
// removed), whatever the path.
host::HostError ResolvePath(View text, CurrentDirectory& currentDirectory, ReachedPath& reached);

// The same for a path that must be on the host's drive: the message that
// refuses it (the host's failure, or an invalid drive), or kNone.
Message ResolvePathOnDrive(View text, CurrentDirectory& currentDirectory, ReachedPath& reached);

// The first `count` components looked up, each whatever its case. The
// found path is relative to the working directory unless the path starts
// at the root.
dos::HostLookup LookUpComponents(const ReachedPath& reached, size_t count);

// A found path (from LookUpComponents) as a person reads it, from the root:
// no failure, or the host's when the working directory cannot be had.
host::HostError ShownPath(const ReachedPath& reached, const Text& found,
                          CurrentDirectory& currentDirectory, Text& shown);

// The regular files a name stands for in DEL and IF EXIST: one file, or the
// matches of a wildcard in the last component, found by the one file search
// (dos/lookup.h). Directories, devices and sockets
// never count.
struct NamedFile {
  Text hostPath;
  bool hidden = false;
  bool system = false;
  bool readOnly = false;  // read only when asked for
};

struct NamedFiles {
  List<NamedFile> files;  // sorted by name
  bool otherDrive = false;
  host::HostError hostError;  // the working directory could not be had
};

NamedFiles FilesNamed(View name, CurrentDirectory& currentDirectory, bool readOnly);

}  // namespace tallycmd
