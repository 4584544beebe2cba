#pragma once

// Names as the interpreter takes them, in DOS form ("C:\SITE\FILES",
// "..\x") or host form ("/srv/files", "files/util") alike, and the DOS form
// it writes back.

#include <string>
#include <string_view>
#include <vector>

namespace tallycmd {

struct InterpreterPath {
  std::vector<std::string> components;  // from the root, "." and ".." applied
  bool endsWithSeparator = false;       // "files\": only a directory will do
  bool aboveRoot = false;               // ".." past the root: names nothing

  bool operator==(const InterpreterPath&) const = default;
};

// True when the text leaves the root to the working directory.
bool IsRelativePath(std::string_view text);

// Pure: the working directory comes from the caller. A drive other than
// the host's one is a CommandFailure ("Invalid drive specification").
InterpreterPath ParsePath(std::string_view text, const std::vector<std::string>& workingDirectory);

// ParsePath with the process's working directory, asked for only when the
// text needs it.
InterpreterPath ResolvePath(std::string_view text);

// A host name with every byte that no DOS name can hold written as '_', so
// that it stays one line and one comma-free item of a listing.
std::string DosSafeName(std::string_view name);

// "C:\..." for an absolute host path, each component made DOS-safe.
std::string DosFormOf(std::string_view hostPath);

}  // namespace tallycmd
