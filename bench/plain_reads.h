#pragma once

// The yardstick of the reader benchmarks: the file read in plain 512-byte
// reads, the size of a channel's buffer, and nothing done with the bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace bench {

inline std::size_t ReadIn512ByteBlocks(const std::string& path) {
  char buffer[512];
  const int handle = open(path.c_str(), O_RDONLY);
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = read(handle, buffer, sizeof buffer);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    benchmark::DoNotOptimize(buffer);
  }
  close(handle);
  return total;
}

}  // namespace bench
