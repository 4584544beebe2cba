#pragma once

// The regular files a name stands for in DEL and IF EXIST: one file, or the
// matches of a wildcard in the last component. Directories, devices and
// sockets never match.

#include "interpreter/dos_paths.h"
#include "interpreter/texts.h"

namespace tallycmd {

struct FoundFile {
  Text hostPath;
  bool hidden = false;
  bool readOnly = false;
};

struct FileSearch {
  List<FoundFile> files;  // sorted by name
  bool otherDrive = false;
  int hostError = 0;  // the working directory could not be had
};

FileSearch FindFiles(View name, WorkingDirectory& workingDirectory);

}  // namespace tallycmd
