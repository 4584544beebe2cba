#pragma once

// How far a file open for writing may still grow before the host ends a
// write short: the gauge that lets a channel write many blocks at once where
// none of them can meet a full disk.

#include <cstdint>

#include "host/host_handle.h"

namespace host {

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

}  // namespace host
