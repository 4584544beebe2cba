#pragma once

// The host's file services as the channels use them: handles, bytes moved,
// names removed and given anew. A relative path starts at the handle `base`
// of a held directory, never at a path rebuilt from the working directory's
// name. Every failure is thrown as host::DosError; read-only files are
// refused for writing and deleting here, also when the process runs as
// root, because the host lets root write where DOS would not.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/dos/common/entry_status.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/host_handle.h"
#include "support/dos/common/path_walk.h"

namespace dos {

// An open file and its status as the open read it.
struct OpenFile {
  host::Handle handle;
  host::EntryStatus status;
};

// A name that would lead the run over another's ground (path_walk.h):
// it is not followed, and nothing it leads to is opened.
struct NotFollowed {
  host::Refusal refusal;
};

// Opens an existing file (never creates it). A directory, a named pipe and
// a socket are access denied, as is write access to a read-only file, and
// what the request refuses besides (a link, a file that is no regular
// file). The path is walked over the run's own ground (path_walk.h): a link
// on the way (the last one too, where it is followed) or a directory that
// the ground rules refuse throws NotFollowed.
OpenFile OpenExisting(host::Handle base, const std::string& path, host::OpenRequest request);

// Throws NotFollowed where a link that the rules refuse stands under the
// path's last component, or the way to it is refused; nothing is opened.
void CheckNoForeignLink(host::Handle base, const std::string& path);

// Creates a file that does not exist yet, empty, open for reading and
// writing, never through a link. Nothing when the name is taken: by an
// entry of any kind, a link among them, or by the new file's having had
// another name besides the moment it was made (it is closed again then, and
// stays): nothing is ever written that another name leads to.
std::optional<OpenFile> CreateNew(host::Handle base, const std::string& path);

// One host read of at most `size` bytes; 0 at the end of the file.
std::size_t ReadSome(host::Handle handle, char* buffer, std::size_t size);

// Writes all `size` bytes unless the disk fills first: then it returns how
// many bytes were stored. A write the host refuses for another reason
// throws.
std::size_t WriteUntilDiskFull(host::Handle handle, const char* bytes, std::size_t size);

void SeekTo(host::Handle handle, std::uint64_t position);

host::EntryStatus StatusOf(host::Handle handle);

// When the file that `handle` holds was made, where the host keeps a birth
// time that a rename leaves as it was; nothing where it keeps none.
std::optional<host::EntryTime> BirthTimeOf(host::Handle handle);

// Flushes the file's data to stable storage. A full disk discovered here
// comes back as false (nothing stored for sure); other failures throw.
bool SyncHandle(host::Handle handle);

// Closes a handle. A full disk reported only now comes back as false; other
// failures throw. The handle is gone either way.
bool CloseFile(host::Handle handle);

// Closes a handle on a path that is being abandoned; failures are of no
// further interest.
void CloseQuietly(host::Handle handle) noexcept;

// Refuses, as deleting would, a directory, a file without the owner's write
// permission, one in a directory the process may not change, and one the
// host keeps from changing (immutable or append-only, or in a directory
// marked so); removes nothing. A link is judged by the file it leads to.
void CheckRemovable(host::Handle base, const std::string& path);
void RemoveFile(host::Handle base, const std::string& path);

}  // namespace dos
