#include "support/files/channels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"
#include "support/dos/write_room.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"
#include "support/files/channel_opening.h"
#include "support/files/file_matches.h"

namespace files {
namespace {

constexpr char kLineEnd[] = {'\r', '\n'};
// Reading an append channel or writing an input channel.
constexpr int kBadFileMode = 54;

[[noreturn]] void Raise(int number) { errors::RaiseError(number); }

}  // namespace

Channels::Channels() = default;

Channels::~Channels() {
  for (auto& channel : table_) {
    if (channel) dos::CloseQuietly(channel->handle);
  }
}

void Channels::RefuseChannel(int number) const {
  if (number < 1 || number > kMaxChannel || !table_[number]) Raise(errors::kBadFileNameOrNumber);
  Raise(kBadFileMode);
}

bool Channels::IsOpenOn(const std::string& fullName) const {
  return std::any_of(table_.begin(), table_.end(),
                     [&](const auto& channel) { return channel && channel->fullName == fullName; });
}

dos::FileIdentity Channels::IdentityOf(int number) const {
  if (number < 1 || number > kMaxChannel || !table_[number]) Raise(errors::kBadFileNameOrNumber);
  try {
    return dos::IdentityOf(table_[number]->handle);
  } catch (const dos::DosError& error) {
    Raise(errors::ChannelIoErrorNumber(error.failure, table_[number]->device));
  }
}

bool Channels::AnyOpen() const {
  return std::any_of(table_.begin(), table_.end(), [](const auto& channel) { return !!channel; });
}

void Channels::OpenChannel(std::string_view name, int number, Mode mode, Links links) {
  if (mode != Mode::kInput && mode != Mode::kAppend) Raise(kBadFileMode);
  if (name.empty()) Raise(errors::kBadFileNameOrNumber);
  const ResolvedName full = MakeFullName(name);
  if (full.wildcards) Raise(errors::kBadFileName);
  if (number < 1 || number > kMaxChannel) Raise(errors::kBadFileNameOrNumber);
  if (table_[number]) Raise(errors::kFileAlreadyOpen);
  if (mode == Mode::kAppend && IsOpenOn(full.fullName)) Raise(errors::kFileAlreadyOpen);

  const int handle =
      mode == Mode::kInput ? OpenForInput(full, links == Links::kRefused) : OpenForAppend(full);
  std::unique_ptr<Channel> channel;
  try {
    // The buffer is not cleared: a channel of the scratch listing is opened
    // once per directory.
    channel = std::make_unique_for_overwrite<Channel>();
    channel->fullName = full.fullName;
  } catch (const std::bad_alloc&) {
    dos::CloseQuietly(handle);
    Raise(errors::kOutOfMemory);
  }
  channel->mode = mode;
  channel->handle = handle;
  channel->moreData = true;
  try {
    if (dos::StatusOf(handle).characterDevice) {
      channel->device = true;
      channel->bufferSize = 1;
    } else if (mode == Mode::kAppend) {
      SeekWritingPosition(*channel);
    }
  } catch (const dos::DosError& error) {
    dos::CloseQuietly(handle);
    Raise(errors::ChannelIoErrorNumber(error.failure, channel->device));
  }
  channel->next = 0;
  table_[number] = std::move(channel);
}

void Channels::Rewind(int number) {
  Channel& channel = ChannelFor(number, Mode::kInput);
  try {
    dos::SeekTo(channel.handle, 0);
  } catch (const dos::DosError& error) {
    Raise(errors::ChannelIoErrorNumber(error.failure, channel.device));
  }
  channel.moreData = true;
  channel.filled = 0;
  channel.next = 0;
}

void Channels::WriteLine(int number, std::string_view text) {
  Channel& channel = ChannelFor(number, Mode::kAppend);
  if (channel.device) return WriteToDevice(number, text, true);
  WriteBytes(number, text.data(), text.size());
  WriteBytes(number, kLineEnd, sizeof kLineEnd);
}

void Channels::WriteText(int number, std::string_view text) {
  Channel& channel = ChannelFor(number, Mode::kAppend);
  if (channel.device) return WriteToDevice(number, text, false);
  WriteBytes(number, text.data(), text.size());
}

void Channels::EndLine(int number) { WriteText(number, {kLineEnd, sizeof kLineEnd}); }

// A byte that finds a whole block waiting makes that block due first.
void Channels::WriteBytes(int number, const char* bytes, std::size_t size) {
  while (size > 0) {
    Channel& channel = *table_[number];
    if (channel.next == kBlockSize) {
      BlockDue(number);
      continue;
    }
    const std::size_t room = kBlockSize - channel.next;
    const std::size_t count = std::min(room, size);
    std::memcpy(channel.buffer.data() + channel.held + channel.next, bytes, count);
    channel.next = static_cast<std::uint16_t>(channel.next + count);
    bytes += count;
    size -= count;
  }
}

// A due block is held while the file is sure to take it with the blocks
// held before it, and the buffer's worth is written at once. Otherwise the
// held blocks are written, then the due block on its own: near a full disk
// every block is written when it comes due, so the disk fills at the block
// and the step it would fill at with no block ever held.
void Channels::BlockDue(int number) {
  Channel& channel = *table_[number];
  const std::size_t holding = channel.held + kBlockSize;
  if (SureToTake(channel, holding)) {
    channel.held = static_cast<std::uint16_t>(holding);
    channel.next = 0;
    if (channel.held + kBlockSize > kBufferSize) WriteHeld(number);
    return;
  }
  WriteHeld(number);
  WriteWaiting(number);
}

// The room is asked for when what is known runs out, and once the file is
// found near a limit no more.
bool Channels::SureToTake(Channel& channel, std::size_t bytes) {
  if (channel.room >= bytes) return true;
  if (channel.nearLimit) return false;
  channel.room = dos::RoomToGrow(channel.handle);
  if (channel.room >= bytes) return true;
  channel.nearLimit = true;
  return false;
}

// The held blocks, which the file is sure to take: should it not (the disk
// filled meanwhile), the channel ends as at any write the disk did not take
// in full. The waiting block moves to the buffer's start.
void Channels::WriteHeld(int number) {
  Channel& channel = *table_[number];
  const std::size_t count = channel.held;
  if (count == 0) return;
  channel.held = 0;
  WriteBufferStart(number, count);
  std::memmove(channel.buffer.data(), channel.buffer.data() + count, channel.next);
}

// The waiting block, with nothing held before it.
void Channels::WriteWaiting(int number) {
  Channel& channel = *table_[number];
  const std::size_t count = channel.next;
  channel.next = 0;
  WriteBufferStart(number, count);
}

// A refused write keeps the channel open with its buffer emptied; one the
// disk did not take in full closes and releases it before the error.
void Channels::WriteBufferStart(int number, std::size_t count) {
  Channel& channel = *table_[number];
  std::size_t stored = 0;
  try {
    stored = dos::WriteUntilDiskFull(channel.handle,
                                     reinterpret_cast<const char*>(channel.buffer.data()), count);
  } catch (const dos::DosError& error) {
    channel.held = 0;
    channel.next = 0;
    Raise(errors::ChannelIoErrorNumber(error.failure, channel.device));
  }
  channel.room = channel.room > stored ? channel.room - stored : 0;
  if (stored < count) {
    dos::CloseQuietly(channel.handle);
    table_[number].reset();
    Raise(errors::ShortWriteErrorNumber(false));
  }
}

// A device is written at once, line by line (or part by part), and never
// gets a byte 1Ah.
void Channels::WriteToDevice(int number, std::string_view text, bool lineEnd) {
  Channel& channel = *table_[number];
  std::string line;
  line.reserve(text.size() + sizeof kLineEnd);
  for (const char c : text) {
    if (static_cast<unsigned char>(c) != kTextEnd) line += c;
  }
  if (lineEnd) line.append(kLineEnd, sizeof kLineEnd);
  std::size_t stored = 0;
  try {
    stored = dos::WriteUntilDiskFull(channel.handle, line.data(), line.size());
  } catch (const dos::DosError& error) {
    Raise(errors::ChannelIoErrorNumber(error.failure, true));
  }
  if (stored < line.size()) {
    dos::CloseQuietly(channel.handle);
    table_[number].reset();
    Raise(errors::ShortWriteErrorNumber(true));
  }
}

// The channel is released whatever fails. An append channel's file is put
// on stable storage before it is closed: the page's replacement is renamed
// over the page only after this.
void Channels::Close(int number) {
  const std::unique_ptr<Channel> channel = std::move(table_[number]);
  std::optional<int> failure;
  try {
    if (channel->mode == Mode::kAppend && !channel->device) {
      // The held blocks first, then the waiting bytes as a write of their own.
      const char* const bytes = reinterpret_cast<const char*>(channel->buffer.data());
      const std::size_t held = channel->held;
      const std::size_t waiting = held + channel->next;
      std::size_t stored = dos::WriteUntilDiskFull(channel->handle, bytes, held);
      if (stored == held) {
        stored += dos::WriteUntilDiskFull(channel->handle, bytes + held, channel->next);
      }
      if (stored < waiting || !dos::SyncHandle(channel->handle)) {
        failure = errors::ShortWriteErrorNumber(false);
      }
    }
  } catch (const dos::DosError& error) {
    failure = errors::ChannelIoErrorNumber(error.failure, channel->device);
  }
  if (failure) {
    dos::CloseQuietly(channel->handle);
    Raise(*failure);
  }
  try {
    if (!dos::CloseFile(channel->handle)) Raise(errors::ShortWriteErrorNumber(channel->device));
  } catch (const dos::DosError& error) {
    Raise(errors::ChannelIoErrorNumber(error.failure, channel->device));
  }
}

void Channels::CloseChannels(std::initializer_list<int> numbers) {
  for (const int number : numbers) {
    if (number >= 1 && number <= kMaxChannel && table_[number]) Close(number);
  }
}

void Channels::CloseAll() {
  std::optional<int> first;
  for (int number = 1; number <= kMaxChannel; ++number) {
    if (!table_[number]) continue;
    try {
      Close(number);
    } catch (const errors::RaisedError& error) {
      if (!first) first = error.number;
    }
  }
  if (first) Raise(*first);
}

// Deleting by name: every normal or read-only file that matches, in turn.
void Channels::DeleteMatches(std::string_view name, bool remove) const {
  const ResolvedName full = MakeFullName(name);
  std::vector<FileMatch> matches;
  try {
    matches = MatchFiles(full);
  } catch (const dos::DosError& error) {
    Raise(errors::DeleteErrorNumber(error.failure));
  }
  if (matches.empty()) Raise(errors::kFileNotFound);
  for (const auto& match : matches) {
    if (IsOpenOn(match.fullName)) Raise(errors::kFileAlreadyOpen);
    try {
      if (remove) {
        dos::RemoveFile(match.hostPath);
      } else {
        dos::CheckRemovable(match.hostPath);
      }
    } catch (const dos::DosError& error) {
      Raise(errors::DeleteErrorNumber(error.failure));
    }
  }
}

void Channels::DeleteFile(std::string_view name) { DeleteMatches(name, true); }

void Channels::CheckDeletable(std::string_view name) const { DeleteMatches(name, false); }

bool Channels::AnyFileMatches(std::string_view name) const {
  const ResolvedName full = MakeFullName(name);
  try {
    return !MatchFiles(full).empty();
  } catch (const dos::DosError& error) {
    Raise(errors::DeleteErrorNumber(error.failure));
  }
}

}  // namespace files
