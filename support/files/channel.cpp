#include "support/files/channel.h"

#include "support/dos/host_files.h"

namespace files {

bool Refill(Channel& channel) {
  const std::size_t count = OnChannelFile(channel, [&] {
    return dos::ReadSome(channel.handle, reinterpret_cast<char*>(channel.buffer.data()),
                         channel.bufferSize);
  });
  if (count == 0) {
    channel.moreData = false;
    return false;
  }
  channel.filled = static_cast<std::uint16_t>(count);
  channel.next = 0;
  return true;
}

}  // namespace files
