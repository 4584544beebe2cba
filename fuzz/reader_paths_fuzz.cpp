// Every input read through both paths of the readers: over a whole channel
// buffer, where the common item or line is taken from the buffer in one
// piece, and through a one-byte buffer, where every byte goes through the
// byte step; a third buffer size, taken from the input, puts block ends in
// other places.
//
// What must hold: for ReadItem alone (in a DOS text and in a Unix text),
// ReadListingLine alone, ReadLine alone and ReadItem and ReadLine in turn, every buffer size gives
// the same items, the same line ends, the same AtEnd answers and the same errors; a line comes in
// pieces no larger than the buffer; a marker is recognised in the pieces as in the whole line; and
// lines copied piece by piece to an append channel are the whole lines, each followed by CR LF.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/phases/phases.h"
#include "host/posix.h"
#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/field_reader.h"
#include "support/files/page_reader.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// A directory of its own, named in digits and capitals so that its DOS
// names are its host names; in memory where there is a /dev/shm, since a
// one-byte buffer makes a read of the file per byte.
const std::string& Directory() {
  static const std::string name = [] {
    struct stat shm {};
    const char* const root =
        stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
    for (unsigned n = static_cast<unsigned>(getpid()) % 1000000;; n = (n + 1) % 1000000) {
      char directory[48];
      std::snprintf(directory, sizeof directory, "%s/FP%06u", root, n);
      if (mkdir(directory, 0700) == 0) return std::string(directory);
      if (errno != EEXIST) Broken("no scratch directory");
    }
  }();
  return name;
}
const std::string& InputName() {
  static const std::string name = Directory() + "/INPUT.TXT";
  return name;
}
const std::string& CopyName() {
  static const std::string name = Directory() + "/COPY.TXT";
  return name;
}

void WriteInput(std::string_view input) {
  const int fd = open(InputName().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Broken("cannot write the input file");
  size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = write(fd, input.data() + done, input.size() - done);
    if (n <= 0) Broken("short write of the input file");
    done += static_cast<size_t>(n);
  }
  close(fd);
}

std::string ReadBack(const std::string& name) {
  std::string bytes;
  const int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) Broken("cannot read a file back");
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

// An input channel on the input file with a buffer of `bufferSize` bytes,
// as the channel table makes one, the buffer size aside.
class InputChannel {
 public:
  InputChannel(std::uint16_t bufferSize, bool lineFeedEnds) {
    channel_.handle = host::HandleOf(open(InputName().c_str(), O_RDONLY));
    if (!channel_.handle.open()) Broken("cannot open the input file");
    channel_.moreData = true;
    channel_.bufferSize = bufferSize;
    channel_.lineFeedEnds = lineFeedEnds;
  }
  ~InputChannel() { close(host::DescriptorOf(channel_.handle)); }
  files::Channel& operator*() { return channel_; }

 private:
  files::Channel channel_;
};

// The pieces of one line: joined, never larger than the buffer, and seen
// by a marker watch for each marker.
class Pieces final : public files::LineSink {
 public:
  explicit Pieces(std::size_t bufferSize) : bufferSize_(bufferSize) {}
  void Take(std::string_view bytes) override {
    if (bytes.size() > bufferSize_) Broken("a piece of a line larger than the buffer");
    text += bytes;
    start.Take(bytes);
    end.Take(bytes);
  }
  std::string text;
  app::MarkerWatch start{app::kStartMarker};
  app::MarkerWatch end{app::kEndMarker};

 private:
  std::size_t bufferSize_;
};

// The rule itself: the line without the blanks around it is the marker.
bool IsMarker(std::string_view line, std::string_view marker) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  return line.substr(first, line.find_last_not_of(' ') - first + 1) == marker;
}

std::string ReadLineInPieces(files::Channel& channel) {
  Pieces pieces(channel.bufferSize);
  const files::LineEnd end = files::ReadLineInPieces(channel, pieces);
  if (pieces.start.Matched() != IsMarker(pieces.text, app::kStartMarker) ||
      pieces.end.Matched() != IsMarker(pieces.text, app::kEndMarker)) {
    Broken("a marker judged otherwise in pieces than in the whole line");
  }
  if (pieces.start.Matched() && pieces.start.Line() != pieces.text) {
    Broken("the start marker line made again differs");
  }
  if (pieces.end.Matched() && pieces.end.Line() != pieces.text) {
    Broken("the end marker line made again differs");
  }
  return pieces.text + " ended " + std::to_string(static_cast<int>(end));
}

// Lines alone are read in pieces; in turn with items, whole. Items are
// also read as a Unix text's, whose lines end at an LF.
enum class Reading { kItems, kUnixItems, kListingLines, kLines, kInTurn };

// What a reading saw, one entry per answer: AtEnd, an item, an error.
std::vector<std::string> Read(Reading reading, std::uint16_t bufferSize, std::size_t inputSize) {
  InputChannel channel(bufferSize, reading == Reading::kUnixItems);
  std::vector<std::string> seen;
  for (std::size_t turn = 0;; ++turn) {
    if (turn > inputSize + 1) Broken("reading never ends");
    seen.push_back(files::NextIsEnd(*channel) ? "at end" : "not at end");
    const bool item = reading == Reading::kItems || reading == Reading::kUnixItems ||
                      (reading == Reading::kInTurn && turn % 2 == 0);
    try {
      if (reading == Reading::kListingLines) {
        seen.push_back("listing line " + files::ReadListingLine(*channel));
      } else if (item) {
        seen.push_back("item " + files::ReadField(*channel));
      } else if (reading == Reading::kLines) {
        seen.push_back("line " + ReadLineInPieces(*channel));
      } else {
        seen.push_back("line " + files::ReadWholeLine(*channel));
      }
    } catch (const errors::RaisedError& error) {
      if (error.number != errors::kInputPastEnd && error.number != errors::kIllegalFunctionCall) {
        Broken("a failure other than 62 or 5");
      }
      seen.push_back("error " + std::to_string(error.number));
      if (error.number == errors::kInputPastEnd) return seen;
    }
  }
}

void Show(const char* which, const std::string& entry) {
  std::fprintf(stderr, "  %s: ", which);
  for (const unsigned char c : entry.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fputc('\n', stderr);
}

void Same(const std::vector<std::string>& whole, const std::vector<std::string>& other,
          unsigned bufferSize, const char* what) {
  if (whole == other) return;
  std::size_t at = 0;
  while (at < whole.size() && at < other.size() && whole[at] == other[at]) ++at;
  std::fprintf(stderr, "%s: answer %zu differs with a buffer of %u bytes\n", what, at, bufferSize);
  Show("the whole buffer", at < whole.size() ? whole[at] : "(nothing more)");
  Show("the other", at < other.size() ? other[at] : "(nothing more)");
  Broken("the readers' paths disagree");
}

// The lines of the input, read in pieces and written in parts to an append
// channel, are the whole lines, each with CR LF.
void CopyLines(const std::vector<std::string>& lines) {
  std::string expected;
  for (const auto& entry : lines) {
    if (entry.rfind("line ", 0) == 0) {
      expected += entry.substr(5, entry.rfind(" ended ") - 5) + "\r\n";
    }
  }
  unlink(CopyName().c_str());
  files::Channels channels;
  channels.OpenChannel(InputName(), 1, files::Mode::kInput);
  channels.OpenChannel(CopyName(), 2, files::Mode::kAppend);
  struct ToCopy final : files::LineSink {
    explicit ToCopy(files::Channels& c) : channels(c) {}
    void Take(std::string_view bytes) override { channels.WriteText(2, bytes); }
    files::Channels& channels;
  } copy(channels);
  try {
    for (;;) {
      channels.ReadLine(1, copy);
      channels.EndLine(2);
    }
  } catch (const errors::RaisedError& error) {
    if (error.number != errors::kInputPastEnd) Broken("copying failed other than at the end");
  }
  channels.CloseAll();
  if (ReadBack(CopyName()) != expected) Broken("the lines copied in pieces differ from the lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  WriteInput(input);
  const std::uint16_t middle = size == 0 ? 2 : static_cast<std::uint16_t>(2 + data[0] % 61);
  const struct {
    Reading reading;
    const char* what;
  } readings[] = {
      {Reading::kItems, "ReadItem"},
      {Reading::kUnixItems, "ReadItem in a Unix text"},
      {Reading::kListingLines, "ReadListingLine"},
      {Reading::kLines, "ReadLine in pieces"},
      {Reading::kInTurn, "ReadItem and ReadLine in turn"},
  };
  std::vector<std::string> lines;
  for (const auto& r : readings) {
    const auto whole = Read(r.reading, files::kBufferSize, size);
    Same(whole, Read(r.reading, 1, size), 1, r.what);
    Same(whole, Read(r.reading, middle, size), middle, r.what);
    if (r.reading == Reading::kLines) lines = whole;
  }
  CopyLines(lines);
  return 0;
}
