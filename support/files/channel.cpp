#include "support/files/channel.h"

#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {

bool Refill(Channel& channel) {
  std::size_t count = 0;
  try {
    count = dos::ReadSome(channel.handle, reinterpret_cast<char*>(channel.buffer.data()),
                          channel.bufferSize);
  } catch (const dos::DosError& error) {
    errors::RaiseHostFailure(errors::ChannelIoErrorNumber(error.failure, channel.device),
                             error.failure);
  }
  if (count == 0) {
    channel.moreData = false;
    return false;
  }
  channel.filled = static_cast<std::uint16_t>(count);
  channel.next = 0;
  return true;
}

}  // namespace files
