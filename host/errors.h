#pragma once

#include "support/lean/text.h"

namespace host {

struct HostError {
  int code = 0;  // 0: the host reported no failure

  constexpr bool failed() const { return code != 0; }
  bool operator==(const HostError&) const = default;
};

// The host's reason in words, as its own tools give it.
lean::View HostErrorText(HostError error);

// The host's own error for memory that ran out.
HostError OutOfMemoryError();

// The host's own error for a name that leads nowhere.
HostError NoSuchEntryError();

// Another process holds the entry, and keeps it from being replaced for as
// long as it holds it (Windows); never on POSIX, where nothing holds a name.
bool HeldElsewhere(HostError error);

// The host's limit on open handles, which a call met.
bool OutOfHandles(HostError error);

}  // namespace host
