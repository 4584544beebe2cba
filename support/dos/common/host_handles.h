#pragma once

// The host's file handles as both the program and the companion interpreter
// use them: what an entry is, opening a file, writing every byte, closing.
// Each job is done here once. Written with the C library and POSIX alone and
// without exceptions, so that the lean interpreter can use it too: a call
// that fails answers the host's errno, and the caller's table says what that
// means for DOS.

#include <stddef.h>
#include <sys/types.h>

namespace dos {

enum class EntryKind { kFile, kDirectory, kOther, kMissing };

// What a file mode says an entry is: a regular file, a directory, or
// anything else (a device, a pipe, a socket, a link not followed).
EntryKind KindOfMode(mode_t mode);

// Without the owner's write bit a file is read-only, as DOS has it: it is
// neither written nor deleted, also when the process runs as root.
bool OwnerMayWrite(mode_t mode);

// Where a name stands: the directory of a handle, or the working directory.
inline constexpr int kWorkingDirectory = -100;  // AT_FDCWD

enum class Access { kRead, kReadWrite, kWriteOnly };

enum class Creation {
  kExistingOnly,   // the file must be there
  kNewOnly,        // the file is made and must not be there yet
  kExistingOrNew,  // made when it is not there
};

struct OpenRequest {
  Access access = Access::kRead;
  Creation creation = Creation::kExistingOnly;
  // A symbolic link as the name's last component is refused (EACCES):
  // DOS has no links, and a file the system makes is never made or written
  // through one. Without it the link is followed to its file.
  bool refuseLink = false;
  // A file with more than one name is refused (EACCES): a hard link is a
  // link too, and through it another file would be written.
  bool refuseHardLinked = false;
  // Anything but a regular file is refused (EACCES), a device too, judged
  // before the open and again on the opened handle: reading it would never
  // end, or read what is no file's text.
  bool regularFileOnly = false;
  bool appendOnly = false;  // every write goes to the end
  bool emptied = false;     // an existing file is emptied, once it has passed the checks
};

struct OpenedHandle {
  int handle = -1;  // 3 or above: never a standard handle's number
  int error = 0;    // the host's errno when handle is -1
};

// A handle moved to 3 or above when it took a standard handle's number: a
// file never takes a standard handle's place. On failure the handle is
// closed and the errno given.
OpenedHandle AboveStandardHandles(int handle);

// Opens a file. A directory, a named pipe and a socket are no files and are
// refused with EACCES, a pipe without waiting for its other end; so is write
// access to a read-only file. A file made here is empty, with the umask's
// permissions. The handle is closed on exec.
OpenedHandle OpenFileHandle(int directory, const char* name, const OpenRequest& request);

struct WriteOutcome {
  size_t stored = 0;  // bytes the host took, from the first on
  int error = 0;      // 0 when every byte was stored
};

// Writes every byte, going on after partial and interrupted writes. Stops at
// the first write the host refuses (its errno) or that stores nothing
// (ENOSPC: a write that stores nothing will not store more when repeated).
WriteOutcome WriteEveryByte(int handle, const void* bytes, size_t size);

// Closes a handle: 0, or the errno of a failure the host reports only now.
// The handle is gone either way; an interrupted close is not retried.
int CloseHandle(int handle);

}  // namespace dos
