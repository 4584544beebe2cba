#pragma once

// Opening, reading, writing and closing the host's files and directories,
// each job done here once for the program and the companion interpreter.
// Without exceptions, so that the lean interpreter can use it too: a call
// that fails answers the host's error, and the failure table says what that
// means for DOS.

#include <stddef.h>
#include <stdint.h>

#include "host/entry_status.h"
#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

// A standard handle that is closed is opened on the null device, so that no
// file or directory opened later can take a standard handle's place (a
// program started with its standard output closed would otherwise write its
// screen into the page). Opening and writing here keep to that by
// themselves, at no cost while no standard handle is closed: a handle opened
// in a closed one's place moves above it first, and a closed one written to
// is the null device first. A program that hands its standard handles to
// other programs calls it first thing.
void MakeStandardHandlesSafe();

// A write past a file size limit fails short, as a write to a full disk
// does, instead of ending the process. Taken before the first write here.
void TakeFileSizeLimitAsFullDisk();

enum class Access { kRead, kReadWrite, kWriteOnly };

enum class Creation {
  kExistingOnly,   // the file must be there
  kNewOnly,        // the file is made and must not be there yet: never through a link
  kExistingOrNew,  // made when it is not there
};

// What the name must stand for.
enum class Expected {
  // A file or a device. A directory, a named pipe and a socket are no files
  // and are refused as access denied, a pipe without waiting for its other
  // end.
  kFile,
  kRegularFile,  // a regular file alone; a device is access denied too
  // Whatever stands there, neither judged nor read: the handle is only
  // asked about the entry, or read after a status of the caller's own.
  kAnything,
};

struct OpenRequest {
  Access access = Access::kRead;
  Creation creation = Creation::kExistingOnly;
  Expected expected = Expected::kFile;
  // A symbolic link as the name's last component is refused (access
  // denied): DOS has no links, and a file the system makes is never made or
  // written through one. Without it the link is followed to its file.
  bool refuseLink = false;
  // A file with more than one name is refused (access denied): a hard link
  // is a link too, and through it another file would be written.
  bool refuseHardLinked = false;
  bool appendOnly = false;  // every write goes to the end
  bool emptied = false;     // an existing file is emptied, once it has passed the checks
  // What the caller's own look at the name found just before, links
  // followed: a regular file, or nothing, spares the open a look of its own
  // before it. The checks on the opened handle are made all the same.
  EntryKind seen = EntryKind::kUnknown;
};

struct Opened {
  Handle handle;  // kNoHandle when the open failed
  HostError error;
  // What was opened, as the open's own check read it on the handle (not
  // read for Expected::kAnything and for directories).
  EntryStatus status;
};

// Opens a file (never a directory). Write access to a read-only file is
// refused as access denied. A file made here is empty, with the default
// permissions of the process. No handle is inherited by a child program.
Opened OpenFile(Handle base, const char* path, const OpenRequest& request);

// Makes a file that does not exist yet, empty, open for reading and
// writing, never through a link. The name is taken (EEXIST, or the Windows
// code for it) by an entry of any kind, a link among them, and by the new
// file's having had another name besides the moment it was made: it is
// closed again then, and stays, so that nothing is ever written that
// another name leads to.
Opened CreateNewFile(Handle base, const char* path);

enum class DirectoryUse {
  kReading,          // its entries are read, and it can be locked
  kNaming,           // only names under it are reached: it need not be readable
  kReadingOrNaming,  // for reading where it may be read, else for naming
};

// Opens a directory, a link followed unless told: what is held from now on
// is the directory itself, whatever its name comes to lead to. With
// Links::kNotFollowed a symbolic link (on Windows a junction too) as the
// path's last component is refused, whatever it leads to.
Opened OpenDirectory(Handle base, const char* path, DirectoryUse use,
                     Links links = Links::kFollowed);

// One read of at most `size` bytes into `bytes`; `got` is 0 at the end.
HostError ReadSome(Handle handle, void* bytes, size_t size, size_t& got);

struct WriteOutcome {
  size_t stored = 0;  // bytes the host took, from the first on
  HostError error;    // none when every byte was stored
};

// Writes every byte, going on after partial and interrupted writes. Stops at
// the first write the host refuses or that stores nothing (a full disk: a
// write that stores nothing will not store more when repeated).
WriteOutcome WriteEveryByte(Handle handle, const void* bytes, size_t size);

HostError SeekTo(Handle handle, uint64_t position);

// Puts the file's data, or a directory's entries, on stable storage. A file
// system that cannot do so has nothing more to put there: no failure.
HostError SyncHandle(Handle handle);

// The handle is gone either way; a failure the host reports only now (a
// full disk found at the close) is answered.
HostError CloseHandle(Handle handle);

}  // namespace host
