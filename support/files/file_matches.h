#pragma once

// The files a name matches for deleting: normal and read-only files only;
// hidden files, directories, devices and sockets never match.

#include <string>
#include <vector>

#include "support/files/file_names.h"

namespace files {

struct FileMatch {
  std::string hostPath;  // as the name's: relative to its base, or absolute
  std::string fullName;  // as a channel opened on it would hold it
};

// In byte order of the host's names. Throws DosError when the directory
// cannot be read.
std::vector<FileMatch> MatchFiles(const ResolvedName& name);

}  // namespace files
