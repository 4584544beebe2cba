#pragma once

// The host's file services as the channels use them: handles, bytes moved,
// names removed and given anew. A relative path starts at the handle `base`
// of a held directory, never at a path rebuilt from the working directory's
// name. Every failure is thrown as DosError with the host's errno sorted
// into DOS's codes; read-only files are refused for writing and deleting
// here, also when the process runs as root, because the host lets root write
// where DOS would not.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/dos/common/host_handles.h"

namespace dos {

// What an open handle stands for.
struct FileStatus {
  bool characterDevice = false;
  std::uint64_t size = 0;
};

// Opens an existing file (never creates it). A directory, a named pipe and
// a socket are access denied, as is write access to a file without the
// owner's write permission, and what the request refuses besides (a link, a
// file that is no regular file).
int OpenExisting(int base, const std::string& path, OpenRequest request);

// Creates a file that does not exist yet, empty, open for reading and
// writing, never through a link. Nothing when the name is taken: by an
// entry of any kind, a link among them, or by the new file's having had
// another name besides the moment it was made (it is closed again then, and
// stays): nothing is ever written that another name leads to.
std::optional<int> CreateNew(int base, const std::string& path);

// One host read of at most `size` bytes; 0 at the end of the file.
std::size_t ReadSome(int handle, char* buffer, std::size_t size);

// Writes all `size` bytes unless the disk fills first: then it returns how
// many bytes were stored. A write the host refuses for another reason
// throws.
std::size_t WriteUntilDiskFull(int handle, const char* bytes, std::size_t size);

void SeekTo(int handle, std::uint64_t position);

FileStatus StatusOf(int handle);

// Flushes the file's data to stable storage. A full disk discovered here
// comes back as false (nothing stored for sure); other failures throw.
bool SyncHandle(int handle);

// Closes a handle. A full disk reported only now comes back as false; other
// failures throw. The handle is gone either way.
bool CloseFile(int handle);

// Closes a handle on a path that is being abandoned; failures are of no
// further interest.
void CloseQuietly(int handle) noexcept;

// Refuses, as deleting would, a directory, a file without the owner's write
// permission, one in a directory the process may not change, and one the
// host keeps from changing (immutable or append-only, or in a directory
// marked so); removes nothing. A link is judged by the file it leads to.
void CheckRemovable(int base, const std::string& path);
void RemoveFile(int base, const std::string& path);

}  // namespace dos
