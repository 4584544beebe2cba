#pragma once

// Names looked up on the host as DOS finds them, whatever their case: an
// exact spelling wins, otherwise the first case-insensitive match in byte
// order. A name that matches nothing keeps the spelling given, so that a
// file made under it is made as the program spelled it.

#include <stddef.h>
#include <stdint.h>

#include "host/entry_status.h"
#include "host/host_error.h"
#include "host/host_handle.h"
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

// True, with the status of what it names (links followed), where the host
// can tell from the path alone that it stands as spelled, every component a
// match; false where the components are to be looked up one by one.
bool FoundAsSpelled(Handle base, const lean::Text& path, EntryStatus& status);

}  // namespace host
