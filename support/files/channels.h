#pragma once

// The numbered channels through which a run reaches its files: open a file
// for input or for appending, read items or whole lines, write lines, close,
// and delete files by name. Every failure raises an error number.

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/files.h"
#include "support/errors/raise.h"
#include "support/files/channel.h"
#include "support/files/channel_opening.h"
#include "support/files/field_reader.h"
#include "support/files/file_names.h"
#include "support/files/page_reader.h"

namespace files {

inline constexpr int kMaxChannel = 255;

// The line ends a channel writes: DOS's, or a Unix text's own.
enum class LineEnding { kCrLf, kLf };

class Channels {
 public:
  // Every relative name starts at `workingDirectory`, the run's handle of
  // its working directory.
  explicit Channels(host::Handle workingDirectory = host::kWorkingDirectory);
  // Gives back the handles of channels still open without writing their
  // buffers: a run ends through CloseAll.
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // What an input channel may be opened on (channel_opening.h). An append
  // channel never goes through a link.
  void OpenChannel(std::string_view name, int number, Mode mode, Source source = Source::kAnyFile);

  // An append channel on a file made for it, empty: a normal file of that
  // name is deleted first, with the delete's checks and numbers, and the file
  // is then made only where nothing stands, never through a link and with no
  // other name. A regular file that takes the name in that moment is never
  // opened: it is deleted in turn and the file made again, a few times at
  // most (then 70, another process keeps the name); anything else there is
  // access denied (75).
  void OpenNewChannel(std::string_view name, int number);

  // A failure on an open channel names its file on the way out.

  // The next item of the field reader.
  std::string ReadItem(int number) {
    return OnFile(ChannelFor(number, Mode::kInput), [](Channel& c) { return ReadField(c); });
  }
  // The next line of a listing, as one item whatever it holds.
  std::string ReadListingLine(int number) {
    return OnFile(ChannelFor(number, Mode::kInput),
                  [](Channel& c) { return files::ReadListingLine(c); });
  }
  // The next whole line (the page reader).
  std::string ReadLine(int number) {
    return OnFile(ChannelFor(number, Mode::kInput), [](Channel& c) { return ReadWholeLine(c); });
  }
  // The next line, handed to `sink` piece by piece and never held whole;
  // gives how it ended.
  LineEnd ReadLine(int number, LineSink& sink) {
    return OnFile(ChannelFor(number, Mode::kInput),
                  [&](Channel& c) { return ReadLineInPieces(c, sink); });
  }
  // Puts an input channel back to the start of its file, as it was when it
  // was opened: the same open file is read again from its first byte.
  void Rewind(int number);
  // True when the next byte is the end of the text.
  bool AtEnd(int number) {
    return OnFile(ChannelFor(number, Mode::kInput), [](Channel& c) { return NextIsEnd(c); });
  }
  // Right after an input channel is opened: a text that holds no CR at all
  // (up to its end) is a Unix text, whose fields the field reader ends at
  // an LF; any other text is read as DOS's. The text is looked through
  // once and the channel put back at its start. A device is left as DOS's.
  void TakeLineEndsFromText(int number);

  // The text's bytes, then the line end (CR LF unless told).
  void WriteLine(int number, std::string_view text, LineEnding end = LineEnding::kCrLf);
  // A line written in parts: its bytes, as many times as there are parts,
  // then its end. The bytes reach the file exactly as WriteLine's would.
  void WriteText(int number, std::string_view text);
  void EndLine(int number, LineEnding end = LineEnding::kCrLf);

  // Closes each channel in turn (a number not open is passed over); stops
  // at the first that fails, which is released all the same.
  void CloseChannels(std::initializer_list<int> numbers);
  // Closes every open channel, also after one has failed, then raises the
  // first failure's number.
  void CloseAll();
  bool AnyOpen() const;

  // True when a normal or read-only file matches, as DeleteFile would find
  // it (wildcards allowed).
  bool AnyFileMatches(std::string_view name) const;
  // Deletes every normal or read-only file that matches (wildcards allowed).
  void DeleteFile(std::string_view name);
  // Every check DeleteFile makes (the name rules, 53 when nothing matches,
  // 55 for a file open on a channel, 75 for a read-only file); removes
  // nothing.
  void CheckDeletable(std::string_view name) const;

  // Whether anything at all stands under the name (see NameIsTaken).
  bool NameIsTaken(std::string_view name) const;

  // A file of this full name is open on a channel.
  bool IsOpenOn(const std::string& fullName) const;

  // Which file channel `number` has open, and how that file is now.
  host::EntryStatus StatusOf(int number) const;
  // And when it was made, where the host tells (host::BirthTimeOf).
  std::optional<host::EntryTime> BirthTimeOf(int number) const;

  // The handle relative names start at.
  host::Handle WorkingDirectory() const { return workingDirectory_; }

 private:
  // The open channel of `number` in `mode`; raises 52 or 54 otherwise.
  Channel& ChannelFor(int number, Mode mode) {
    if (number < 1 || number > kMaxChannel || !table_[number] || table_[number]->mode != mode)
        [[unlikely]] {
      RefuseChannel(number);
    }
    return *table_[number];
  }
  [[noreturn]] void RefuseChannel(int number) const;
  template <typename Read>
  static auto OnFile(Channel& channel, Read read) -> decltype(read(channel)) {
    try {
      return read(channel);
    } catch (errors::RaisedError& error) {
      errors::NameFile(error, channel.givenName, channel.hostPath);
      throw;
    }
  }
  void WriteBytes(int number, const char* bytes, std::size_t size);
  void BlockDue(int number);
  static bool SureToTake(Channel& channel, std::size_t bytes);
  void WriteHeld(int number);
  void WriteWaiting(int number);
  void WriteBufferStart(int number, std::size_t count);
  void WriteToDevice(int number, std::string_view text, std::string_view lineEnd);
  void Close(int number);
  void DeleteMatches(std::string_view name, bool remove) const;
  // The checks of an open before the host is asked: the name rules and the
  // channel number.
  ResolvedName CheckedName(std::string_view name, int number, Mode mode) const;
  void CheckChannelFor(const ResolvedName& full, int number, Mode mode) const;
  void Install(int number, Mode mode, const ResolvedName& full, std::string_view name,
               const host::Opened& opened);

  host::Handle workingDirectory_;
  std::array<std::unique_ptr<Channel>, kMaxChannel + 1> table_;
};

}  // namespace files
