#pragma once

// What the file systems tell and keep beyond a file's bytes and its entry
// record: how far a file may still grow, why no new file is taken, when a
// file was made, what keeps an entry from being removed, and the attributes
// carried from one file to another. For the program alone: the lean
// interpreter's C library has no word for most of it.

#include <cstdint>
#include <optional>

#include "host/errors.h"
#include "host/files.h"

namespace host {

// How far a file open for writing may still grow before the host ends a
// write short: the gauge that lets a channel write many blocks at once where
// none of them can meet a full disk.

// The bytes that writes from the handle's position are sure to store: the
// least of what the process's file size limit leaves, the file system's
// space free for any user, and what the disk quotas of the file's owner,
// group and project leave, the last two less a margin for the blocks a file
// system takes besides the data. 0 when the host cannot tell.
std::uint64_t RoomToGrow(host::Handle file) noexcept;

// Why the file system that holds the directory `directory` takes no new
// file, as far as the host tells: it is mounted read-only, it has no free
// inodes, or no free space. kNone when it tells none of these.
enum class NoRoom { kNone, kReadOnly, kNoFreeInodes, kNoFreeSpace };
NoRoom WhyNoNewFile(host::Handle directory) noexcept;

// What a file has beyond its bytes: when it was made, the attributes that
// keep it from being removed, and those that go over from one open file to
// another (the page's to the new page that replaces it).

// When the file that `handle` holds was made, where the host keeps a birth
// time that a rename leaves as it was; nothing where it keeps none.
std::optional<host::EntryTime> BirthTimeOf(host::Handle handle);

// What the host itself keeps from removing the entry `path` names under
// `base` (a link judged by the file it leads to), beyond what DOS refuses:
// on POSIX the right to change its directory, and the file system's
// immutable and append-only flags of the entry or its directory, which
// keep also root from changing them; on Windows the right to delete the
// entry itself, which another process that holds it without sharing its
// deletion keeps only for as long as it holds it. `forbidden` where a flag
// keeps it; the host's error where the host refuses for a reason of its
// own. Removes nothing.
host::HostError CheckRemovalRights(host::Handle base, const char* path, bool& forbidden);

// Gives the file of `to` the owner and group of the file of `from`, its
// permission bits, and its extended attributes: user.* and system.* (the
// POSIX access ACL among them) always, security.* and trusted.* (the
// security label) where the host permits; an attribute `to` has and `from`
// lacks (an ACL inherited from a directory) is taken away. `carried` is
// false when the owner and group, or an attribute that `from` has, could not
// be given to `to`, or one it lacks could not be taken away: `to` must then
// not take `from`'s place. Other failures answer the host's error.
host::HostError CarryAttributes(host::Handle from, host::Handle to, bool& carried);

}  // namespace host
