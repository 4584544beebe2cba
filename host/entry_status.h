#pragma once

// The entry record: what the host tells of a file or directory in one
// status call. It is the one form in which the system reads an entry's
// kind, size, identity, link count, times and read-only attribute.

#include <stdint.h>

#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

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

}  // namespace host
