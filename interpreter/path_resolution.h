#pragma once

// Paths as the interpreter takes them, through the one parse of DOS names
// (support/dos/common/dos_names.h), relative ones from the process's working
// directory.

#include "interpreter/messages.h"
#include "interpreter/texts.h"
#include "support/dos/common/dos_names.h"
#include "support/dos/common/host_error.h"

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

// The path a text names, the working directory asked for only when the text
// needs it: no failure, or the host's when it cannot be had.
host::HostError ResolvePath(View text, CurrentDirectory& currentDirectory, host::LongPath& path);

// The same for a path that must be on the host's drive: the message that
// refuses it (the host's failure, or an invalid drive), or kNone.
Message ResolvePathOnDrive(View text, CurrentDirectory& currentDirectory, host::LongPath& path);

}  // namespace tallycmd
