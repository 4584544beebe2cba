#include "support/files/channels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "support/dos/dos_error.h"
#include "support/dos/host_files.h"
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

Channels::Channels(int workingDirectory) : workingDirectory_(workingDirectory) {}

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

ResolvedName Channels::CheckedName(std::string_view name, int number, Mode mode) const {
  if (mode != Mode::kInput && mode != Mode::kAppend) Raise(kBadFileMode);
  if (name.empty()) Raise(errors::kBadFileNameOrNumber);
  ResolvedName full = MakeFullName(name, workingDirectory_);
  if (full.wildcards) Raise(errors::kBadFileName);
  if (number < 1 || number > kMaxChannel) Raise(errors::kBadFileNameOrNumber);
  if (table_[number]) Raise(errors::kFileAlreadyOpen);
  if (mode == Mode::kAppend && IsOpenOn(full.fullName)) Raise(errors::kFileAlreadyOpen);
  return full;
}

void Channels::OpenChannel(std::string_view name, int number, Mode mode, Source source) {
  const ResolvedName full = CheckedName(name, number, mode);
  const int handle = mode == Mode::kInput ? OpenForInput(full, source) : OpenForAppend(full);
  Install(number, mode, full, handle);
}

void Channels::OpenNewChannel(std::string_view name, int number) {
  // Enough for a file an earlier run left and a few that appeared since.
  constexpr int kTries = 8;
  const ResolvedName full = CheckedName(name, number, Mode::kAppend);
  for (int tries = 1;; ++tries) {
    if (AnyFileMatches(name)) DeleteFile(name);
    if (const std::optional<int> handle = CreateForAppend(full)) {
      return Install(number, Mode::kAppend, full, *handle);
    }
    // Whoever keeps making the name is a sharing violation that did not end.
    if (tries == kTries) Raise(errors::kPermissionDenied);
  }
}

void Channels::Install(int number, Mode mode, const ResolvedName& full, int handle) {
  std::unique_ptr<Channel> channel;
  try {
    channel = std::make_unique<Channel>();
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

// A byte that finds the buffer full makes its bytes be written first.
void Channels::WriteBytes(int number, const char* bytes, std::size_t size) {
  while (size > 0) {
    Channel& channel = *table_[number];
    if (channel.next == channel.bufferSize) {
      WriteWaiting(number);
      continue;
    }
    const std::size_t room = channel.bufferSize - channel.next;
    const std::size_t count = std::min(room, size);
    std::memcpy(channel.buffer.data() + channel.next, bytes, count);
    channel.next = static_cast<std::uint16_t>(channel.next + count);
    bytes += count;
    size -= count;
  }
}

// A refused write keeps the channel open with its buffer emptied; one the
// disk did not take in full closes and releases it before the error.
void Channels::WriteWaiting(int number) {
  Channel& channel = *table_[number];
  const std::size_t waiting = channel.next;
  channel.next = 0;
  std::size_t stored = 0;
  try {
    stored = dos::WriteUntilDiskFull(channel.handle,
                                     reinterpret_cast<const char*>(channel.buffer.data()), waiting);
  } catch (const dos::DosError& error) {
    Raise(errors::ChannelIoErrorNumber(error.failure, channel.device));
  }
  if (stored < waiting) {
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
      const std::size_t waiting = channel->next;
      const std::size_t stored = dos::WriteUntilDiskFull(
          channel->handle, reinterpret_cast<const char*>(channel->buffer.data()), waiting);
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
  const ResolvedName full = MakeFullName(name, workingDirectory_);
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
        dos::RemoveFile(full.base, match.hostPath);
      } else {
        dos::CheckRemovable(full.base, match.hostPath);
      }
    } catch (const dos::DosError& error) {
      Raise(errors::DeleteErrorNumber(error.failure));
    }
  }
}

void Channels::DeleteFile(std::string_view name) { DeleteMatches(name, true); }

void Channels::CheckDeletable(std::string_view name) const { DeleteMatches(name, false); }

bool Channels::NameIsTaken(std::string_view name) const {
  return files::NameIsTaken(name, workingDirectory_);
}

bool Channels::AnyFileMatches(std::string_view name) const {
  const ResolvedName full = MakeFullName(name, workingDirectory_);
  try {
    return !MatchFiles(full).empty();
  } catch (const dos::DosError& error) {
    Raise(errors::DeleteErrorNumber(error.failure));
  }
}

}  // namespace files
