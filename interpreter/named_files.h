#pragma once

// The regular files a name stands for in DEL and IF EXIST: one file, or the
// matches of a wildcard in the last component, found by the one file search
// (support/dos/common/file_search.h). Directories, devices and sockets
// never count.

#include "interpreter/path_resolution.h"
#include "interpreter/texts.h"
#include "support/dos/common/host_error.h"

namespace tallycmd {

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
