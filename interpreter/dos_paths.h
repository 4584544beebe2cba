#pragma once

// Names as the interpreter takes them, in DOS form ("C:\SITE\FILES",
// "..\x") or host form ("/srv/files", "files/util") alike, and the DOS form
// it writes back.

#include "interpreter/texts.h"
#include "support/dos/common/host_names.h"

namespace tallycmd {

struct InterpreterPath {
  dos::Components components;      // from the root, "." and ".." applied
  bool endsWithSeparator = false;  // "files\": only a directory will do
  bool aboveRoot = false;          // ".." past the root: names nothing
  bool otherDrive = false;         // "Invalid drive specification"
  size_t known = 0;                // leading components of the working directory

  // The host path, the working directory's components taken as they are.
  dos::HostLookup LookUp() const { return dos::LookUp(components, known); }

  bool operator==(const InterpreterPath&) const = default;
};

// True when the text leaves the root to the working directory.
bool IsRelativePath(View text);

// Pure: the working directory comes from the caller.
InterpreterPath ParsePath(View text, const dos::Components& workingDirectory);

// The process's working directory, read from the host when first needed:
// the interpreter never changes it.
class WorkingDirectory {
 public:
  // Null when the host cannot tell; error() says why.
  const dos::Components* Components();
  int error() const { return error_; }

 private:
  bool read_ = false;
  int error_ = 0;
  dos::Components components_;
};

// ParsePath with the process's working directory, asked for only when the
// text needs it: 0, or the host's errno when it cannot be had.
int ResolvePath(View text, WorkingDirectory& workingDirectory, InterpreterPath& path);

// A host name with every byte that no DOS name can hold written as '_', so
// that it stays one line and one comma-free item of a listing.
Text DosSafeName(View name);
// The same, in place of what `safe` held, reusing its room.
void MakeDosSafeName(View name, Text& safe);

// "C:\..." for an absolute host path, each component made DOS-safe.
Text DosFormOf(View hostPath);

}  // namespace tallycmd
