#pragma once

// The program's forms of the shared name mapping's two answers that can
// fail: the working directory and a directory's entries, with failures
// thrown as DosError.

#include <string>
#include <vector>

#include "support/dos/common/host_names.h"

namespace dos {

// The working directory's components, as the host spells them. Throws
// DosError when the host cannot say (the directory was removed, say).
std::vector<std::string> CurrentDirectoryComponents();

// The entries of a host directory (never "." or ".."), sorted by name in
// byte order; see ReadDirectory. Throws DosError.
std::vector<EntryInfo> ListDirectory(const std::string& directory, bool withKinds);

}  // namespace dos
