#include <windows.h>

#include "host/host_handle_win32.h"
#include "host/host_paths.h"
#include "host/name_lookup.h"
#include "host/wide_text.h"

namespace host {
namespace {

using lean::Text;
using lean::View;

// Characters that the host's search reads as wildcards, and the colon of
// a file's stream: no name holds them.
bool IsNoName(View name) { return name.find_first_of("*?<>\":|") != View::npos; }

}  // namespace

// The host finds a name whatever its case, and tells how it spells it.
FoundName FindEntry(Handle base, View directory, View name) {
  FoundName found;
  if (name.empty() || name == "." || name == ".." || IsNoName(name)) return found;
  const Text path = JoinHostPath(directory, name);
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path.c_str(), wide, error)) return found;
  WIN32_FIND_DATAW entry;
  const HANDLE search =
      FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (OutOfHandles(LastHostError())) found.error = LastHostError();
    return found;
  }
  FindClose(search);
  found.spelled = Utf8FromWide(entry.cFileName);
  const DWORD attributes = entry.dwFileAttributes;
  found.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  found.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  found.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  found.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  found.size = found.kind == EntryKind::kFile
                   ? (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow
                   : 0;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link is told by what it leads to; one that leads nowhere is a link.
    EntryStatus status;
    const Text spelled = JoinHostPath(directory, found.spelled);
    if (!StatusAt(base, spelled.c_str(), Links::kFollowed, status).failed()) {
      found.kind = status.kind;
      found.readOnly = status.readOnly;
      found.size = status.size;
    } else {
      found.kind = EntryKind::kLink;
      found.size = 0;
    }
  }
  return found;
}

// The host finds a path whatever its case: only the components' own
// lookups tell how it spells them.
bool FoundAsSpelled(Handle, const Text&, EntryStatus&) { return false; }

}  // namespace host
