#pragma once

// The files a run makes for itself in its working directory, the scratch
// listing and the temporary page, are removed when the run ends, however it
// ends: at its end, after a failure, and from a signal that ends it. Only a
// file that is still the run's own is removed: a regular file under the
// name (never what a link leads to), with no other name, not read-only, of
// the run's user (on POSIX), the very file the run made where it knows
// which, and never the page.

#include <string_view>

#include "host/entry_status.h"
#include "host/host_handle.h"

namespace host {

enum class RunFile { kScratchListing, kTemporaryPage };

// From now on `name` in the held directory `directory` (which stays open
// until the run's files are removed) is the run's, to be removed when it
// ends; `identity`, where given, is the one file that may be removed under
// it. A name too long to keep is not kept.
void OwnRunFile(RunFile file, host::Handle directory, std::string_view name,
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
