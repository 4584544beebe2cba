#pragma once

// Reading a small file whole, as a settings file is read before a run makes
// anything.

#include <cstddef>
#include <optional>
#include <string>

namespace dos {

// A file that is there but cannot be read: the host's reason, in words.
struct UnreadableFile {
  std::string reason;
};

// The bytes of the regular file at `path`, at most `limit` + 1 of them (one
// more than the limit shows that the file is longer), or nothing when no
// file has that name (a missing component or a component that is no
// directory). A directory, a device, a pipe or a socket, and a file the host
// refuses to open or read, throw UnreadableFile; so do a link on the way
// that is neither the user's nor root's, and a file that is neither or that
// others may write (OpenSSH's StrictModes), of which nothing is read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit);

}  // namespace dos
