#pragma once

// Names looked up on the host as DOS finds them, whatever their case: an
// exact spelling wins, otherwise the first case-insensitive match in byte
// order. A name that matches nothing keeps the spelling given, so that a
// file made under it is made as the program spelled it.

#include <stddef.h>
#include <stdint.h>

#include "support/dos/common/dos_names.h"
#include "support/dos/common/entry_status.h"
#include "support/dos/common/host_error.h"
#include "support/dos/common/host_handle.h"
#include "support/lean/text.h"

namespace host {

struct FoundName {
  lean::Text spelled;  // as the host spells it; empty when nothing matches
  // What it is, links followed (kLink for a link that leads nowhere), and
  // its status's read-only flag and size.
  EntryKind kind = EntryKind::kMissing;
  bool readOnly = false;
  uint64_t size = 0;
  // DOS's hidden and system attributes, as a directory tells them
  // (ToldEntry in directory_reading.h).
  bool hidden = false;
  bool system = false;
  // The directory could not be read for want of handles: the name is not
  // missing, it could not be looked for. Any other failure to read the
  // directory leaves it without entries.
  HostError error;
};

// One name looked up in the directory `directory` names under `base`.
FoundName FindEntry(Handle base, lean::View directory, lean::View name);

// The entry a written component stands for: the one its own spelling finds
// (FindEntry), else the one its DOS reading finds (EntryNameOf: "readme."
// is readme). A name that exists as spelled is that name: on a host whose
// names may end in dots, "apache." and "apache" are two entries.
FoundName FindNamedEntry(Handle base, lean::View directory, lean::View written);

// A path of components looked up one after the other from `start` (a host
// path under `base`: ".", "../..", the root), each as FindNamedEntry finds
// it, except the first `known` ones: those are the working directory's (or
// its parents'), which exist as the host spells them. A component that
// matches nothing takes its DOS reading into the path.
struct HostLookup {
  lean::Text path;              // from `start`: found components in the host's spelling
  bool directoryFound = false;  // every component but the last is a directory
  bool found = false;           // the last component exists
  // The last component, as FindEntry tells it (kDirectory for the start
  // itself when there are no components).
  EntryKind kind = EntryKind::kMissing;
  bool readOnly = false;
  HostError error;  // a directory that could not be read for want of handles
};
HostLookup LookUp(Handle base, lean::View start, const Components& components, size_t known = 0);

// True, with `result`'s path, kind and read-only flag set, where the host
// can tell from the path alone that it stands as spelled, every component
// a match; false where the components are to be looked up one by one.
bool FoundAsSpelled(Handle base, const lean::Text& path, HostLookup& result);

}  // namespace host
