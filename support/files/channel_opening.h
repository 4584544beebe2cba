#pragma once

// The host side of opening a channel: the open itself with its error
// numbers, and where an append starts writing. A failure names the file by
// the name the program gave and the host path that name reached.

#include <optional>
#include <string_view>

#include "dos/failures.h"
#include "host/files.h"
#include "host/rights.h"
#include "support/files/channel.h"
#include "support/files/file_names.h"

namespace files {

// What an input channel may be opened on.
enum class Source {
  kAnyFile,      // a file or a device, through links
  kRegularFile,  // a regular file, through links; a device is access denied like a directory
  kNoLink,       // a file or a device whose name is no symbolic link
};

// A name that would lead the run over another's ground (host/rights.h) is not
// followed: 70, its reason telling where and whose.
[[noreturn]] void RaiseNotFollowed(const host::Refusal& refusal, std::string_view name = {},
                                   std::string_view hostPath = {});

// The number `numberOf` (a table of failure_tables.h) gives a host failure
// on the file `name` reached at `hostPath`, raised naming it.
[[noreturn]] void FailOn(std::string_view name, std::string_view hostPath,
                         int (*numberOf)(const dos::Failure&), host::HostError error);

// A file open for reading, existing, of the kind `source` allows. A
// failure raises the open's number.
host::Opened OpenForInput(std::string_view name, const ResolvedName& full, Source source);

// A file open for reading and writing, never through a link: the program
// appends only to files of its own. A missing file is created, empty, and
// kept open; a file that is denied is tried once more with write access
// alone, which never makes the open succeed.
host::Opened OpenForAppend(std::string_view name, const ResolvedName& full);

// A file open for reading and writing, made for it: where nothing stands,
// never through a link, with no other name. Nothing when a regular file has
// the name (it is never opened); a name taken by anything else is access
// denied, as opening it for appending would be.
std::optional<host::Opened> CreateForAppend(std::string_view name, const ResolvedName& full);

// Raises, as opening for appending would, where a link that the ground
// rules refuse stands under the name, or the way to it is refused; nothing
// is opened.
void CheckNoForeignLink(std::string_view name, const ResolvedName& full);

// Positions a disk file's append channel, its file `size` bytes long, where
// writing starts: at the first byte 1Ah among the file's last 128 bytes,
// else at the end. Nothing after that position is cut off.
host::HostError SeekWritingPosition(const Channel& channel, std::uint64_t size);

// Refuses, as deleting would, a directory, a file without the owner's write
// permission, one in a directory the process may not change, and one the
// host keeps from changing (immutable or append-only, or in a directory
// marked so); removes nothing. A link is judged by the file it leads to.
// Raises the delete's numbers, naming `name` at `hostPath`.
void CheckRemovable(host::Handle base, const std::string& hostPath, std::string_view name = {});
// The same checks, then the file removed.
void RemoveFile(host::Handle base, const std::string& hostPath, std::string_view name = {});

}  // namespace files
