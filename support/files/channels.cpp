#include "support/files/channels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "dos/failures.h"
#include "dos/lookup.h"
#include "host/file_systems.h"
#include "host/files.h"
#include "host/names.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"
#include "support/files/channel_opening.h"

namespace files {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";
// Reading an append channel or writing an input channel.
constexpr int kBadFileMode = 54;

[[noreturn]] void Raise(int number) { errors::RaiseError(number); }

std::string_view BytesOf(LineEnding end) { return end == LineEnding::kLf ? kLf : kCrLf; }

// A failure of the program's own that names the file it met: the name the
// program gave and the host path it reached.
[[noreturn]] void RaiseOn(int number, std::string_view name, std::string_view hostPath,
                          errors::Cause cause = errors::Cause::kNone) {
  errors::RaisedError error(number);
  error.detail.cause = cause;
  errors::NameFile(error, name, hostPath);
  throw error;
}

// Runs `operation`; a failure it raises names `name` and `hostPath`.
template <typename Operation>
auto NamingFile(std::string_view name, const std::string& hostPath, Operation operation)
    -> decltype(operation()) {
  try {
    return operation();
  } catch (errors::RaisedError& error) {
    errors::NameFile(error, name, hostPath);
    throw;
  }
}

// A file a name matches for deleting: its host path, and its full name as a
// channel opened on it would hold it.
struct FileMatch {
  std::string hostPath;
  std::string fullName;
};

// A write of the channel's file: the bytes the host stored, all of them
// unless the disk filled first (a full disk, a quota or a file size limit:
// fewer bytes than asked, as DOS reports it). A write the host refuses for
// another reason raises its number.
std::size_t WriteUntilDiskFull(const Channel& channel, const void* bytes, std::size_t size) {
  const host::WriteOutcome outcome = host::WriteEveryByte(channel.handle, bytes, size);
  if (outcome.error.failed() && !dos::FailureOf(outcome.error).diskFull) {
    FailOn(channel, outcome.error);
  }
  return outcome.stored;
}

// Normal and read-only files only: hidden and system files, directories,
// devices and sockets never match. In byte order of the host's names. A
// directory that cannot be read raises the delete's number.
std::vector<FileMatch> MatchFiles(std::string_view given, const ResolvedName& name) {
  std::vector<FileMatch> matches;
  if (!name.directoryFound || (!name.wildcards && !name.found)) return matches;
  dos::FileSearch search;
  if (const host::HostError error = search.Start(name.base, name.hostDirectory, name.lastComponent);
      error.failed()) {
    FailOn(given, name.hostPath, errors::DeleteErrorNumber, error);
  }
  dos::FoundEntry entry;
  while (search.Next(entry)) {
    if (entry.kind != host::EntryKind::kFile || entry.hidden || entry.system) continue;
    const std::string hostName(entry.name);
    matches.push_back({host::JoinHostPath(name.hostDirectory, hostName),
                       name.wildcards ? name.dosDirectory + std::string(host::FoldedCopy(hostName))
                                      : name.fullName});
  }
  return matches;
}

}  // namespace

Channels::Channels(host::Handle workingDirectory) : workingDirectory_(workingDirectory) {}

Channels::~Channels() {
  for (auto& channel : table_) {
    if (channel) host::CloseHandle(channel->handle);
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

host::EntryStatus Channels::StatusOf(int number) const {
  if (number < 1 || number > kMaxChannel || !table_[number]) Raise(errors::kBadFileNameOrNumber);
  const Channel& channel = *table_[number];
  host::EntryStatus status;
  if (const host::HostError error = host::StatusOf(channel.handle, status); error.failed()) {
    FailOn(channel, error);
  }
  return status;
}

std::optional<host::EntryTime> Channels::BirthTimeOf(int number) const {
  if (number < 1 || number > kMaxChannel || !table_[number]) Raise(errors::kBadFileNameOrNumber);
  return host::BirthTimeOf(table_[number]->handle);
}

bool Channels::AnyOpen() const {
  return std::any_of(table_.begin(), table_.end(), [](const auto& channel) { return !!channel; });
}

ResolvedName Channels::CheckedName(std::string_view name, int number, Mode mode) const {
  if (mode != Mode::kInput && mode != Mode::kAppend) Raise(kBadFileMode);
  if (name.empty()) Raise(errors::kBadFileNameOrNumber);
  const ResolvedName full =
      NamingFile(name, {}, [&] { return MakeFullName(name, workingDirectory_); });
  NamingFile(name, full.hostPath, [&] { CheckChannelFor(full, number, mode); });
  return full;
}

void Channels::CheckChannelFor(const ResolvedName& full, int number, Mode mode) const {
  if (full.wildcards) Raise(errors::kBadFileName);
  if (number < 1 || number > kMaxChannel) Raise(errors::kBadFileNameOrNumber);
  if (table_[number]) Raise(errors::kFileAlreadyOpen);
  if (mode == Mode::kAppend && IsOpenOn(full.fullName)) Raise(errors::kFileAlreadyOpen);
}

void Channels::OpenChannel(std::string_view name, int number, Mode mode, Source source) {
  const ResolvedName full = CheckedName(name, number, mode);
  NamingFile(name, full.hostPath, [&] {
    Install(number, mode, full, name,
            mode == Mode::kInput ? OpenForInput(name, full, source) : OpenForAppend(name, full));
  });
}

void Channels::OpenNewChannel(std::string_view name, int number) {
  // Enough for a file an earlier run left and a few that appeared since.
  constexpr int kTries = 8;
  const ResolvedName full = CheckedName(name, number, Mode::kAppend);
  // Whatever stands under the name is removed before the file is made; a
  // link of another user's is left alone, as one that leads there would be.
  CheckNoForeignLink(name, full);
  for (int tries = 1;; ++tries) {
    if (AnyFileMatches(name)) DeleteFile(name);
    const std::optional<host::Opened> made = CreateForAppend(name, full);
    if (made) return Install(number, Mode::kAppend, full, name, *made);
    // Whoever keeps making the name is a sharing violation that did not end.
    if (tries == kTries) {
      RaiseOn(errors::kPermissionDenied, name, full.hostPath, errors::Cause::kChangedMeanwhile);
    }
  }
}

void Channels::Install(int number, Mode mode, const ResolvedName& full, std::string_view name,
                       const host::Opened& opened) {
  std::unique_ptr<Channel> channel;
  try {
    // The buffer is not cleared: a channel of the scratch listing is opened
    // once per directory.
    channel = std::make_unique_for_overwrite<Channel>();
    channel->fullName = full.fullName;
    channel->givenName = name;
    channel->hostPath = full.hostPath;
  } catch (const std::bad_alloc&) {
    host::CloseHandle(opened.handle);
    Raise(errors::kOutOfMemory);
  }
  channel->mode = mode;
  channel->handle = opened.handle;
  channel->moreData = true;
  // What the open found on the handle: a device is read a byte at a time.
  if (opened.status.kind == host::EntryKind::kDevice) {
    channel->device = true;
    channel->bufferSize = 1;
  } else if (mode == Mode::kAppend) {
    if (const host::HostError error = SeekWritingPosition(*channel, opened.status.size);
        error.failed()) {
      host::CloseHandle(opened.handle);
      FailOn(*channel, error);
    }
  }
  channel->next = 0;
  table_[number] = std::move(channel);
}

void Channels::Rewind(int number) {
  Channel& channel = ChannelFor(number, Mode::kInput);
  if (const host::HostError error = host::SeekTo(channel.handle, 0); error.failed()) {
    FailOn(channel, error);
  }
  channel.moreData = true;
  channel.filled = 0;
  channel.next = 0;
}

void Channels::TakeLineEndsFromText(int number) {
  Channel& channel = ChannelFor(number, Mode::kInput);
  if (channel.device) return;
  bool carriageReturn = false;
  OnFile(channel, [&](Channel& c) {
    bool more = true;
    while (more && !carriageReturn && Refill(c)) {
      const unsigned char* const start = c.buffer.data();
      const unsigned char* const filled = start + c.filled;
      const unsigned char* const textEnd = std::find(start, filled, kTextEnd);
      carriageReturn = std::find(start, textEnd, '\r') != textEnd;
      more = textEnd == filled;
    }
  });
  Rewind(number);
  channel.lineFeedEnds = !carriageReturn;
}

void Channels::WriteLine(int number, std::string_view text, LineEnding end) {
  Channel& channel = ChannelFor(number, Mode::kAppend);
  if (channel.device) return WriteToDevice(number, text, BytesOf(end));
  WriteBytes(number, text.data(), text.size());
  WriteBytes(number, BytesOf(end).data(), BytesOf(end).size());
}

void Channels::WriteText(int number, std::string_view text) {
  Channel& channel = ChannelFor(number, Mode::kAppend);
  if (channel.device) return WriteToDevice(number, text, {});
  WriteBytes(number, text.data(), text.size());
}

void Channels::EndLine(int number, LineEnding end) { WriteText(number, BytesOf(end)); }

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
  channel.room = host::RoomToGrow(channel.handle);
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
  const host::WriteOutcome outcome =
      host::WriteEveryByte(channel.handle, channel.buffer.data(), count);
  if (outcome.error.failed() && !dos::FailureOf(outcome.error).diskFull) {
    channel.held = 0;
    channel.next = 0;
    FailOn(channel, outcome.error);
  }
  const std::size_t stored = outcome.stored;
  channel.room = channel.room > stored ? channel.room - stored : 0;
  if (stored < count) {
    host::CloseHandle(channel.handle);
    const std::unique_ptr<Channel> released = std::move(table_[number]);
    RaiseOn(errors::ShortWriteErrorNumber(false), *released);
  }
}

// A device is written at once, line by line (or part by part), and never
// gets a byte 1Ah.
void Channels::WriteToDevice(int number, std::string_view text, std::string_view lineEnd) {
  Channel& channel = *table_[number];
  std::string line;
  line.reserve(text.size() + lineEnd.size());
  for (const char c : text) {
    if (static_cast<unsigned char>(c) != kTextEnd) line += c;
  }
  line.append(lineEnd);
  if (WriteUntilDiskFull(channel, line.data(), line.size()) < line.size()) {
    host::CloseHandle(channel.handle);
    const std::unique_ptr<Channel> released = std::move(table_[number]);
    RaiseOn(errors::ShortWriteErrorNumber(true), *released);
  }
}

// The channel is released whatever fails. An append channel's file is put
// on stable storage before it is closed: the page's replacement is renamed
// over the page only after this.
void Channels::Close(int number) {
  const std::unique_ptr<Channel> channel = std::move(table_[number]);
  if (channel->mode == Mode::kAppend && !channel->device) {
    // The held blocks first, then the waiting bytes as a write of their own.
    const unsigned char* const bytes = channel->buffer.data();
    host::WriteOutcome outcome = host::WriteEveryByte(channel->handle, bytes, channel->held);
    if (!outcome.error.failed()) {
      outcome = host::WriteEveryByte(channel->handle, bytes + channel->held, channel->next);
    }
    if (!outcome.error.failed()) outcome.error = host::SyncHandle(channel->handle);
    if (outcome.error.failed()) {
      host::CloseHandle(channel->handle);
      if (!dos::FailureOf(outcome.error).diskFull) FailOn(*channel, outcome.error);
      RaiseOn(errors::ShortWriteErrorNumber(false), *channel);
    }
  }
  // A full disk the host reports only now.
  if (const host::HostError error = host::CloseHandle(channel->handle); error.failed()) {
    if (!dos::FailureOf(error).diskFull) FailOn(*channel, error);
    RaiseOn(errors::ShortWriteErrorNumber(channel->device), *channel);
  }
}

void Channels::CloseChannels(std::initializer_list<int> numbers) {
  for (const int number : numbers) {
    if (number >= 1 && number <= kMaxChannel && table_[number]) Close(number);
  }
}

void Channels::CloseAll() {
  std::optional<errors::RaisedError> first;
  for (int number = 1; number <= kMaxChannel; ++number) {
    if (!table_[number]) continue;
    try {
      Close(number);
    } catch (errors::RaisedError& error) {
      if (!first) first.emplace(std::move(error));
    }
  }
  if (first) throw std::move(*first);
}

// Deleting by name: every normal or read-only file that matches, in turn.
void Channels::DeleteMatches(std::string_view name, bool remove) const {
  const ResolvedName full =
      NamingFile(name, {}, [&] { return MakeFullName(name, workingDirectory_); });
  const std::vector<FileMatch> matches = MatchFiles(name, full);
  if (matches.empty()) RaiseOn(errors::kFileNotFound, name, full.hostPath);
  for (const auto& match : matches) {
    if (IsOpenOn(match.fullName)) RaiseOn(errors::kFileAlreadyOpen, name, match.hostPath);
    if (remove) {
      RemoveFile(full.base, match.hostPath, name);
    } else {
      CheckRemovable(full.base, match.hostPath, name);
    }
  }
}

void Channels::DeleteFile(std::string_view name) { DeleteMatches(name, true); }

void Channels::CheckDeletable(std::string_view name) const { DeleteMatches(name, false); }

bool Channels::NameIsTaken(std::string_view name) const {
  return NamingFile(name, {}, [&] { return files::NameIsTaken(name, workingDirectory_); });
}

bool Channels::AnyFileMatches(std::string_view name) const {
  const ResolvedName full =
      NamingFile(name, {}, [&] { return MakeFullName(name, workingDirectory_); });
  return !MatchFiles(name, full).empty();
}

}  // namespace files
