#pragma once

// The regular files a name stands for in DEL and IF EXIST: one file, or the
// matches of a wildcard in the last component. Directories, devices and
// sockets never match.

#include <string>
#include <string_view>
#include <vector>

namespace tallycmd {

struct FoundFile {
  std::string hostPath;
  bool hidden = false;
  bool readOnly = false;
};

// Sorted by name. Throws CommandFailure for another drive.
std::vector<FoundFile> FindFiles(std::string_view name);

}  // namespace tallycmd
