#include "support/files/channel.h"

#include "dos/failures.h"
#include "host/files.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {

void RaiseOn(int number, const Channel& channel) {
  errors::RaisedError error(number);
  errors::NameFile(error, channel.givenName, channel.hostPath);
  throw error;
}

void FailOn(const Channel& channel, host::HostError error) {
  const dos::Failure failure = dos::FailureOf(error);
  errors::RaiseHostFailure(errors::ChannelIoErrorNumber(failure, channel.device), failure,
                           channel.givenName, channel.hostPath);
}

bool Refill(Channel& channel) {
  std::size_t count = 0;
  if (const host::HostError error =
          host::ReadSome(channel.handle, channel.buffer.data(), channel.bufferSize, count);
      error.failed()) {
    FailOn(channel, error);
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
