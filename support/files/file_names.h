#pragma once

// The program's DOS file-name rules, on top of the one parse of DOS names
// (dos/names.h): a name a program gives becomes a full
// name ("C:\SITE\INDEX.HTM"), and that full name a path on the host. The host
// has one drive, C:, whose root is '/'; the working directory's components are
// taken as the host spells them, and only what the given name adds is judged
// by the rules. The full name is what a person reads; the host path of a
// name relative to the working directory starts at the run's handle of that
// directory, never at its name, which anyone who may rename it could point
// elsewhere.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"

namespace files {

inline constexpr std::size_t kMaxFullName = 128;

struct NameComponent {
  std::string dos;        // upper-cased, as the full name holds it
  std::string own;        // as the program (or, for the working directory, the host) spells it
  bool fromHost = false;  // a component of the working directory
};

struct DosName {
  char drive = 'C';
  std::string fullName;                   // drive, ':', then '\' before every component
  std::vector<NameComponent> components;  // from the root; never empty
  bool wildcards = false;                 // '*' or '?' in a last component the program gave
  bool fromRoot = false;                  // the name began with a separator
  std::size_t climbs = 0;                 // components of the working directory ".." took away
};

// The rules alone. `workingDirectory`, the components of the current
// directory of the name's drive, is asked only for a name without a leading
// separator on an existing drive; nothing from it (the host cannot say) is
// error 68 like a missing drive. Raises 64 and 68.
DosName ApplyNameRules(
    std::string_view name,
    const std::function<std::optional<std::vector<std::string>>()>& workingDirectory);

// A full name and where it stands on the host.
struct ResolvedName {
  std::string fullName;
  bool wildcards = false;
  bool directoryFound = false;  // every directory of the name exists
  bool found = false;           // the last component exists (without wildcards)
  // What the last component is when found, links followed (kLink for one
  // that leads nowhere).
  host::EntryKind kind = host::EntryKind::kMissing;
  // The handle the host path starts at when it is relative: the working
  // directory's, held by the run.
  host::Handle base = host::kWorkingDirectory;
  // The whole host path, relative to `base` ("INDEX.HTM", "SUB/INDEX.HTM",
  // "../www/INDEX.HTM") or, for a name from the root, absolute: found
  // components in the host's spelling, the rest as the program spelled them,
  // so that a new file is made with that spelling. With wildcards, the
  // pattern's path.
  std::string hostPath;
  std::string hostDirectory;  // host path of the directory part ("." for `base` itself)
  std::string lastComponent;  // the last component in hostPath (the pattern with wildcards)
  std::string dosDirectory;   // the full name of the directory part with its closing '\'
};

// The rules, then each component the name adds looked up case-insensitively
// on the host (an exact spelling wins), from `base` for a relative name.
// Raises 64, and 68 for any name on a drive the host does not have, whether
// or not its current directory was needed.
ResolvedName MakeFullName(std::string_view name, host::Handle base = host::kWorkingDirectory);

// Whether anything at all stands under the name: a file, a directory, a
// link (a dangling one too). Raises what MakeFullName raises.
bool NameIsTaken(std::string_view name, host::Handle base = host::kWorkingDirectory);

}  // namespace files
