#pragma once

// A handle of the host: an open file or directory (a file descriptor on
// POSIX, a HANDLE on Windows), or the working directory that relative names
// start at when no directory is held.

#include <stdint.h>

namespace host {

struct Handle {
  intptr_t value = -1;

  // A handle that stands for an open file or directory of its own.
  constexpr bool open() const { return value >= 0; }
  bool operator==(const Handle&) const = default;
};

inline constexpr Handle kNoHandle{};
// Where a relative name starts without a held directory: the working
// directory as it is when the name is used.
inline constexpr Handle kWorkingDirectory{-100};

enum class StandardStream { kInput, kOutput, kError };

// The handle of a standard stream: one that is closed is the null device
// once it is used (MakeStandardHandlesSafe, file_handles.h).
Handle StandardHandle(StandardStream stream);

// How a line of text ends on a standard stream, as the host's own tools end
// it: LF on POSIX, CR LF on Windows. Files keep DOS's CR LF.
const char* StandardLineEnd();

}  // namespace host
