#include "support/files/page_reader.h"

#include "support/errors/raise.h"

namespace files {
namespace {

constexpr int kCr = '\r';
constexpr int kLf = '\n';

struct LineEnds {
  bool table[256] = {};
  constexpr LineEnds() {
    for (const int b : {kCr, kLf, int{kTextEnd}}) table[b] = true;
  }
};
constexpr LineEnds kLineEnds;

// The first CR, LF or 1Ah at or after `at`, or `filled`.
std::size_t FindLineEnd(const unsigned char* data, std::size_t at, std::size_t filled) {
  const bool* const end = kLineEnds.table;
  // Four bytes to one test while no line end is among them.
  while (at + 4 <= filled &&
         !(end[data[at]] | end[data[at + 1]] | end[data[at + 2]] | end[data[at + 3]])) {
    at += 4;
  }
  while (at < filled && !end[data[at]]) ++at;
  return at;
}

// The common line, whole in the buffer of a disk file with its line end
// (and, after a CR, the byte that decides whether an LF belongs to it).
bool FindLineInBuffer(const Channel& channel, std::size_t& end, std::size_t& after,
                      LineEnd& ending) {
  if (!channel.moreData || channel.device || channel.next == channel.filled) return false;
  const unsigned char* const data = channel.buffer.data();
  end = FindLineEnd(data, channel.next, channel.filled);
  if (end == channel.filled) return false;
  after = end + 1;
  if (data[end] == kLf) {
    ending = LineEnd::kLf;
    return true;
  }
  if (data[end] != kCr || after == channel.filled || data[after] == kTextEnd) return false;
  ending = LineEnd::kCr;
  if (data[after] == kLf) {
    ++after;
    ending = LineEnd::kCrLf;
  }
  return true;
}

std::string_view BufferPiece(const Channel& channel, std::size_t start, std::size_t end) {
  return {reinterpret_cast<const char*>(channel.buffer.data()) + start, end - start};
}

LineEnd ReadLineByteByByte(Channel& channel, LineSink& sink) {
  int byte = TakeByte(channel);
  if (byte == kEnd) errors::RaiseError(errors::kInputPastEnd);
  for (;;) {
    if (byte == kEnd) return LineEnd::kNone;
    if (byte == kLf) return LineEnd::kLf;
    if (byte == kCr) {
      byte = TakeByte(channel);
      if (byte == kLf) return LineEnd::kCrLf;
      if (byte != kEnd) PutBack(channel);
      return LineEnd::kCr;
    }
    // The byte just taken stands before `next`; on a disk file the rest of
    // its run in the buffer goes with it, in one piece. On a device a byte
    // 1Ah is an ordinary one and the buffer holds one byte.
    const std::size_t start = channel.next - 1u;
    if (!channel.device) {
      channel.next = static_cast<std::uint16_t>(
          FindLineEnd(channel.buffer.data(), channel.next, channel.filled));
    }
    sink.Take(BufferPiece(channel, start, channel.next));
    byte = TakeByte(channel);
  }
}

class Gathered final : public LineSink {
 public:
  void Take(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace

LineEnd ReadLineInPieces(Channel& channel, LineSink& sink) {
  std::size_t end = 0;
  std::size_t after = 0;
  LineEnd ending = LineEnd::kNone;
  if (!FindLineInBuffer(channel, end, after, ending)) return ReadLineByteByByte(channel, sink);
  const std::size_t start = channel.next;
  channel.next = static_cast<std::uint16_t>(after);
  sink.Take(BufferPiece(channel, start, end));
  return ending;
}

std::string ReadWholeLine(Channel& channel) {
  Gathered line;
  ReadLineInPieces(channel, line);
  return std::move(line.text);
}

}  // namespace files
