#pragma once

// The host's files, each job done here once for the program and the
// companion interpreter: handles, the entry record, opening, reading,
// writing and closing files and directories, removing and renaming
// entries, and the files a run makes for itself. Without exceptions, so
// that the lean interpreter can use it too: a call that fails answers the
// host's error, and the failure table (dos/failures.h) says what that means
// for DOS.

#include <stddef.h>
#include <stdint.h>

#include "host/errors.h"
#include "support/lean/text.h"

namespace host {

// A handle of the host: an open file or directory (a file descriptor on
// POSIX, a HANDLE on Windows), or the working directory that relative names
// start at when no directory is held.

struct Handle {
  intptr_t value = -1;

  // A handle that stands for an open file or directory of its own.
  constexpr bool open() const { return value >= 0; }
  bool operator==(const Handle&) const = default;
};

inline constexpr Handle kNoHandle{};
// Where a relative name starts without a held directory: the working
// directory as it is when the name is used.
inline constexpr Handle kWorkingDirectory{-100};

enum class StandardStream { kInput, kOutput, kError };

// The handle of a standard stream: one that is closed is the null device
// once it is used (MakeStandardHandlesSafe).
Handle StandardHandle(StandardStream stream);

// How a line of text ends on a standard stream, as the host's own tools end
// it: LF on POSIX, CR LF on Windows. Files keep DOS's CR LF.
const char* StandardLineEnd();

// The entry record: what the host tells of a file or directory in one
// status call. It is the one form in which the system reads an entry's
// kind, size, identity, link count, times and read-only attribute.

enum class EntryKind : unsigned char {
  kMissing,    // nothing stands under the name
  kFile,       // a regular file
  kDirectory,  //
  kLink,       // a symbolic link, not followed, or one that leads nowhere
  kDevice,     // a character device: a terminal, the null device
  kPipe,       // a named pipe
  kSocket,     //
  kOther,      // anything else (a block device)
  kUnknown,    // an entry whose directory does not tell; a status never answers this
};

// Which file it is: the device and file number on POSIX, the volume serial
// number and file id on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct EntryTime {
  int64_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const EntryTime&) const = default;
};

// An owner the host does not tell (Windows names owners otherwise).
inline constexpr uint32_t kUnknownOwner = 0xFFFFFFFF;

struct EntryStatus {
  EntryKind kind = EntryKind::kMissing;
  uint64_t size = 0;
  FileIdentity identity;
  uint64_t links = 0;  // the names the file has
  // Without the owner's write permission (the read-only attribute on
  // Windows) a file is read-only, as DOS has it: neither written nor
  // deleted, also when the process runs as root.
  bool readOnly = false;
  EntryTime modified;
  // The change time, which no user can set: a rewrite of the same size with
  // the modification time put back still moves it.
  EntryTime changed;
  uint32_t owner = kUnknownOwner;  // the owner's user id, where the host has them
};

enum class Links { kFollowed, kNotFollowed };

// The status of what a handle holds open.
HostError StatusOf(Handle handle, EntryStatus& status);

// The status of what `path` names under `base` (absolute paths start at the
// root). A failure leaves the kind kMissing: a name that leads nowhere, for
// whatever reason the error gives.
HostError StatusAt(Handle base, const char* path, Links links, EntryStatus& status);

// Opening, reading, writing and closing the host's files and directories,
// each job done here once for the program and the companion interpreter.
// Without exceptions, so that the lean interpreter can use it too: a call
// that fails answers the host's error, and the failure table says what that
// means for DOS.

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

// Removing and renaming entries, the names relative to held directories (or
// to the working directory, kWorkingDirectory). A failure answers the host's
// error.

// Removes the file (never a directory) that `path` names under `base`; a
// link is removed, not what it leads to.
HostError RemoveEntry(Handle base, const char* path);

// Gives the entry `from` of one directory the name `to` in another, in one
// step; an entry already called `to` is replaced. On Windows, an entry that
// another process holds open is replaced where the host allows it (a
// rename with POSIX semantics, which readers that share deletion go on
// reading through); where it does not, a sharing violation.
HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to);

// The files a run makes for itself in its working directory, the scratch
// listing and the temporary page, are removed when the run ends, however it
// ends: at its end, after a failure, and from a signal that ends it. Only a
// file that is still the run's own is removed: a regular file under the
// name (never what a link leads to), with no other name, not read-only, of
// the run's user (on POSIX), the very file the run made where it knows
// which, and never the page.

enum class RunFile { kScratchListing, kTemporaryPage };

// From now on `name` in the held directory `directory` (which stays open
// until the run's files are removed) is the run's, to be removed when it
// ends; `identity`, where given, is the one file that may be removed under
// it. A name too long to keep is not kept.
void OwnRunFile(RunFile file, host::Handle directory, lean::View name,
                const host::FileIdentity* identity = nullptr) noexcept;

// The file is no longer the run's to remove (the temporary page has become
// the page, or is gone).
void DisownRunFile(RunFile file) noexcept;

// The page: never removed, under whichever name it stands.
void KeepFile(const host::FileIdentity& page) noexcept;

// Removes every file the run still owns, as said above, and owns none
// after it. Takes no memory and no lock; on POSIX it is safe in a signal
// handler.
void RemoveRunFiles() noexcept;

// One such file: `name` in `directory` removed when it is a file of the
// run's own as said above, `identity` the file where known, never `page`.
// The host's part; also safe in a POSIX signal handler.
void RemoveOwnFile(host::Handle directory, const char* name, const host::FileIdentity* identity,
                   const host::FileIdentity* page) noexcept;

}  // namespace host
