#pragma once

// One open channel and the byte step every read goes through.

#include <array>
#include <cstdint>
#include <string>

#include "host/errors.h"
#include "host/files.h"

namespace files {

// Single bits, so that a group of modes is tested with one mask.
enum class Mode : std::uint8_t { kInput = 1, kAppend = 8 };

// What a read takes from a disk file at once, and the most an append
// channel holds before it writes.
inline constexpr std::uint16_t kBufferSize = 32 * 1024;
// An append channel's bytes are due in blocks of this size: a byte that
// finds a whole block waiting makes the block be written first. The disk is
// full at the block that does not fit, whatever the buffer holds.
inline constexpr std::uint16_t kBlockSize = 512;
inline constexpr unsigned char kTextEnd = 0x1A;  // Ctrl-Z ends a text wherever it stands
// What TakeByte answers at the end of the text instead of a byte.
inline constexpr int kEnd = -1;

struct Channel {
  Mode mode = Mode::kInput;
  host::Handle handle;
  // Set at the opening; cleared for good at the physical end or a byte 1Ah.
  bool moreData = false;
  // A character device: unbuffered, and 1Ah is an ordinary byte on it.
  bool device = false;
  std::uint16_t bufferSize = kBufferSize;
  std::uint16_t filled = 0;  // input: bytes in the buffer
  std::uint16_t next = 0;    // input: the next unread byte; append: bytes of the block waiting
  // Input: the text holds no CR at all, so that its lines end at an LF
  // alone (a Unix text); the field reader then ends a field there.
  bool lineFeedEnds = false;
  // Append: the blocks that came due while the file was sure to take them,
  // held at the buffer's start and written together before the waiting
  // block, which follows them; and how many bytes from the file's end of
  // writing it is sure to take, those blocks among them.
  std::uint16_t held = 0;
  std::uint64_t room = 0;
  // Append: the file was found too near a limit to hold blocks; each one is
  // written when it comes due, for the rest of the channel's life.
  bool nearLimit = false;
  // Left as it is at the opening: only bytes read or written count.
  std::array<unsigned char, kBufferSize> buffer;
  std::string fullName;
  // The name the program opened it by, and the host path that name reached:
  // what a failure on the channel names.
  std::string givenName;
  std::string hostPath;
};

// A failure of the channel's own (62 at the end of its text, say), naming
// the file: the name the program opened it by, and the host path it reached.
[[noreturn]] void RaiseOn(int number, const Channel& channel);
// A host failure on the channel's file: its I/O error number, on a disk
// file or a device, naming the file.
[[noreturn]] void FailOn(const Channel& channel, host::HostError error);

// Reads the channel's next block into its buffer; false at the physical end,
// which clears MoreData. A refused read raises its error number and leaves
// the channel open with its buffer as it was.
bool Refill(Channel& channel);

// The next byte of an input channel, or kEnd.
inline int TakeByte(Channel& channel) {
  if (!channel.moreData) return kEnd;
  if (channel.next == channel.filled && !Refill(channel)) return kEnd;
  const unsigned char byte = channel.buffer[channel.next++];
  if (byte == kTextEnd && !channel.device) {
    --channel.next;  // stays unread: every later read meets the end at once
    channel.moreData = false;
    return kEnd;
  }
  return byte;
}

// Only the byte just taken is ever put back.
inline void PutBack(Channel& channel) { --channel.next; }

// Whether the next byte is the end of the text, without taking it.
inline bool NextIsEnd(Channel& channel) {
  if (channel.moreData && channel.next < channel.filled &&
      (channel.buffer[channel.next] != kTextEnd || channel.device)) {
    return false;
  }
  if (TakeByte(channel) == kEnd) return true;
  PutBack(channel);
  return false;
}

}  // namespace files
