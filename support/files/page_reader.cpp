#include "support/files/page_reader.h"

#include "support/errors/raise.h"

namespace files {
namespace {

constexpr int kCr = '\r';
constexpr int kLf = '\n';

bool EndsRun(const Channel& channel, unsigned char byte) {
  return byte == kCr || byte == kLf || (byte == kTextEnd && !channel.device);
}

}  // namespace

std::string ReadWholeLine(Channel& channel) {
  int byte = TakeByte(channel);
  if (byte == kEnd) errors::RaiseError(errors::kInputPastEnd);
  std::string line;
  for (;;) {
    if (byte == kEnd || byte == kLf) return line;
    if (byte == kCr) {
      byte = TakeByte(channel);
      if (byte != kLf && byte != kEnd) PutBack(channel);
      return line;
    }
    line.push_back(static_cast<char>(byte));
    // The rest of the run that is already in the buffer, in one piece.
    std::size_t end = channel.next;
    while (end < channel.filled && !EndsRun(channel, channel.buffer[end])) ++end;
    line.append(reinterpret_cast<const char*>(channel.buffer.data()) + channel.next,
                end - channel.next);
    channel.next = static_cast<std::uint16_t>(end);
    byte = TakeByte(channel);
  }
}

}  // namespace files
