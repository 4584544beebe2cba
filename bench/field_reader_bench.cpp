// Reading a large list-style file item by item through a channel, against
// the plain loop of 512-byte reads that the channel's own reads amount to.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/plain_reads.h"
#include "support/files/channels.h"

namespace {

constexpr std::size_t kFileSize = 20 << 20;

// A directory of its own with a list file of short CR LF fields; the
// working directory moves there, since channel names are DOS names.
class ListFile {
 public:
  ListFile() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fieldbench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
    std::ofstream out(directory_ + "/list.dat", std::ios::binary);
    std::string block;
    for (int i = 0; block.size() < kFileSize; ++i) {
      block += "field " + std::to_string(i % 100000) + "\r\n";
    }
    out << block;
    out.close();
    if (chdir(directory_.c_str()) != 0) std::abort();
  }
  ~ListFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::string path() const { return directory_ + "/list.dat"; }

 private:
  std::string directory_;
};

const ListFile& TheListFile() {
  static const ListFile file;
  return file;
}

void ItemsThroughAChannel(benchmark::State& state) {
  TheListFile();
  std::size_t items = 0;
  for (auto _ : state) {
    files::Channels channels;
    channels.OpenChannel("LIST.DAT", 1, files::Mode::kInput);
    while (!channels.AtEnd(1)) {
      std::string item = channels.ReadItem(1);
      benchmark::DoNotOptimize(item);
      ++items;
    }
    channels.CloseAll();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
  state.counters["items"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kAvgIterations);
}

void Plain512ByteReads(benchmark::State& state) {
  const std::string path = TheListFile().path();
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadIn512ByteBlocks(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(ItemsThroughAChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain512ByteReads)->Unit(benchmark::kMillisecond);

}  // namespace
