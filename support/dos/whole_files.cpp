#include "support/dos/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {
namespace {

[[noreturn]] void ThrowReason(int err) { throw UnreadableFile{std::strerror(err)}; }

struct ClosedAtEnd {
  int handle;
  ~ClosedAtEnd() { close(handle); }
};

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  // Without waiting: a named pipe must not hold the run before it starts.
  const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (handle < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowReason(errno);
  }
  const ClosedAtEnd closed{handle};
  struct stat status {};
  if (fstat(handle, &status) != 0) ThrowReason(errno);
  if (S_ISDIR(status.st_mode)) ThrowReason(EISDIR);
  if (!S_ISREG(status.st_mode)) throw UnreadableFile{"not a regular file"};

  std::string bytes;
  char buffer[4096];
  while (bytes.size() <= limit) {
    const ssize_t n = read(handle, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowReason(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (bytes.size() > limit + 1) bytes.resize(limit + 1);
  return bytes;
}

}  // namespace dos
