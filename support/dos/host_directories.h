#pragma once

// The program's forms of the shared name mapping: the working directory's
// components, and names looked up from a held directory. A relative host
// path starts at the handle `base` (openat and its kin), never at a path
// rebuilt from the working directory's name, so that a directory renamed or
// replaced by a link meanwhile sends no lookup elsewhere; an absolute one
// starts at the root. Failures are thrown as DosError.

#include <string>
#include <string_view>
#include <vector>

#include "support/dos/common/host_names.h"

namespace dos {

// The working directory's components, as the host spells them, for the
// full names a person reads. Throws DosError when the host cannot say (the
// directory was removed, say).
std::vector<std::string> CurrentDirectoryComponents();

// A host path and a name in it; "." is `base` itself.
std::string JoinPathAt(std::string_view directory, std::string_view name);

// What stands at `path` under `base` (links followed; a dangling link is an
// entry of kind kOther).
EntryInfo InspectAt(int base, const std::string& path);

// Components looked up one after the other from `start` (".", "../.." or
// "/"), as LookUp does it: an exact spelling wins, otherwise the first
// case-insensitive match in byte order; a name that matches nothing keeps
// the spelling given. A directory that cannot be read has no entries, but
// one that cannot be opened for want of handles throws: that name is not
// missing.
struct PathAt {
  std::string path;             // from `start`, found components in the host's spelling
  bool directoryFound = false;  // every component but the last is a directory
  bool found = false;           // the last component exists
};
PathAt LookUpAt(int base, const std::string& start, const std::vector<std::string>& components);

// The entries of a directory under `base` (never "." or ".."), sorted by
// name in byte order, each with its kind and read-only flag.
std::vector<EntryInfo> ListDirectoryAt(int base, const std::string& directory);

}  // namespace dos
