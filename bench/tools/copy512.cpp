// The plain copy a page rewrite is measured against: 512 bytes read, 512
// bytes written, until the end; with --fsync the copy is put on stable
// storage before it is closed, as the program does with its new page.
//
//   copy512 SOURCE DESTINATION [--fsync]

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool WriteAll(int handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(handle, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--fsync") != 0) || argc > 4) {
    std::fprintf(stderr, "usage: copy512 SOURCE DESTINATION [--fsync]\n");
    return 2;
  }
  const bool sync = argc == 4;
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  char buffer[512];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
      std::perror(argv[2]);
      return 1;
    }
  }
  if (sync && fsync(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  close(in);
  if (close(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
