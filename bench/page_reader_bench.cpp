// Reading a large page line by line through a channel, against the plain
// loop of 512-byte reads that the channel's own reads amount to. Lines of
// several lengths: short ones cost the per-line work, long ones the copy.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/plain_reads.h"
#include "support/files/channels.h"

namespace {

constexpr std::size_t kPageSize = 20 << 20;

// A directory of its own with one page per line length; the working
// directory moves there, since channel names are DOS names.
class Pages {
 public:
  Pages() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/pagebench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
    if (chdir(directory_.c_str()) != 0) std::abort();
  }
  ~Pages() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // The DOS name of a page of lines of `length` bytes before their CR LF.
  std::string NameFor(std::size_t length) {
    auto found = names_.find(length);
    if (found != names_.end()) return found->second;
    std::string name = "P";
    name += std::to_string(length);
    name += ".HTM";
    std::string line = "<LI>";
    while (line.size() < length) line += "text ";
    line.resize(length);
    line += "\r\n";
    std::string block;
    while (block.size() < kPageSize) block += line;
    std::ofstream(directory_ + "/" + name, std::ios::binary) << block;
    names_[length] = name;
    return name;
  }

 private:
  std::string directory_;
  std::map<std::size_t, std::string> names_;
};

Pages& ThePages() {
  static Pages pages;
  return pages;
}

void LinesThroughAChannel(benchmark::State& state) {
  const std::string name = ThePages().NameFor(static_cast<std::size_t>(state.range(0)));
  std::size_t lines = 0;
  for (auto _ : state) {
    files::Channels channels;
    channels.OpenChannel(name, 1, files::Mode::kInput);
    while (!channels.AtEnd(1)) {
      std::string line = channels.ReadLine(1);
      benchmark::DoNotOptimize(line);
      ++lines;
    }
    channels.CloseAll();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageSize));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}

void Plain512ByteReads(benchmark::State& state) {
  const std::string name = ThePages().NameFor(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadIn512ByteBlocks(name));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageSize));
}

BENCHMARK(LinesThroughAChannel)->Arg(16)->Arg(80)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain512ByteReads)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
