#pragma once

// The numbered channels through which a run reaches its files: open a file
// for input or for appending, read items or whole lines, write lines, close,
// and delete files by name. Every failure raises an error number.

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "support/dos/held_files.h"
#include "support/files/channel.h"
#include "support/files/field_reader.h"
#include "support/files/file_names.h"
#include "support/files/page_reader.h"

namespace files {

inline constexpr int kMaxChannel = 255;

class Channels {
 public:
  Channels();
  // Gives back the handles of channels still open without writing their
  // buffers: a run ends through CloseAll.
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Whether an input channel may reach its file through a symbolic link.
  // An append channel never does.
  enum class Links { kFollowed, kRefused };
  void OpenChannel(std::string_view name, int number, Mode mode, Links links = Links::kFollowed);

  // The next item of the field reader.
  std::string ReadItem(int number) { return ReadField(ChannelFor(number, Mode::kInput)); }
  // The next whole line (the page reader).
  std::string ReadLine(int number) { return ReadWholeLine(ChannelFor(number, Mode::kInput)); }
  // The next line, handed to `sink` piece by piece and never held whole.
  void ReadLine(int number, LineSink& sink) {
    ReadLineInPieces(ChannelFor(number, Mode::kInput), sink);
  }
  // Puts an input channel back to the start of its file, as it was when it
  // was opened: the same open file is read again from its first byte.
  void Rewind(int number);
  // True when the next byte is the end of the text.
  bool AtEnd(int number) { return NextIsEnd(ChannelFor(number, Mode::kInput)); }

  // The text's bytes, then CR LF.
  void WriteLine(int number, std::string_view text);
  // A line written in parts: its bytes, as many times as there are parts,
  // then its end. The bytes reach the file exactly as WriteLine's would.
  void WriteText(int number, std::string_view text);
  void EndLine(int number);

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

  // A file of this full name is open on a channel.
  bool IsOpenOn(const std::string& fullName) const;

  // Which file channel `number` has open, and how that file is now.
  dos::FileIdentity IdentityOf(int number) const;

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
  void WriteBytes(int number, const char* bytes, std::size_t size);
  void BlockDue(int number);
  static bool SureToTake(Channel& channel, std::size_t bytes);
  void WriteHeld(int number);
  void WriteWaiting(int number);
  void WriteBufferStart(int number, std::size_t count);
  void WriteToDevice(int number, std::string_view text, bool lineEnd);
  void Close(int number);
  void DeleteMatches(std::string_view name, bool remove) const;

  std::array<std::unique_ptr<Channel>, kMaxChannel + 1> table_;
};

}  // namespace files
