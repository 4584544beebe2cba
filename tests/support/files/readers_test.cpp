// The field reader and the page reader, driven through real files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix.h"
#include "support/errors/raise.h"
#include "tests/support/files/files_test_support.h"

namespace files_test {
namespace {

using files::Mode;

// One thing a test does on the channel and what it must give.
struct Step {
  // `text` counts for kItem and `error` for kFails; the two end-of-text kinds use neither.
  enum Kind { kItem, kAtEnd, kNotAtEnd, kFails } kind;
  std::string text;
  int error = 0;
};
Step Item(std::string text) { return {Step::kItem, std::move(text)}; }
Step AtEnd() { return {Step::kAtEnd, {}}; }
Step NotAtEnd() { return {Step::kNotAtEnd, {}}; }
Step Fails(int error) { return {Step::kFails, {}, error}; }

// The steps run in order on one open channel, so each starts where the one before it left the
// position.
struct Case {
  const char* why;
  std::string bytes;
  std::vector<Step> steps;
};

// Parts are joined as strings because a literal converted to std::string stops at its first NUL; a
// NUL therefore comes in as kNul.
std::string Bytes(std::initializer_list<std::string> parts) {
  std::string bytes;
  for (const auto& part : parts) bytes += part;
  return bytes;
}

// Built by count, since std::string("\0") would be empty.
const std::string kNul(1, '\0');
// Kept apart from the text after it: a hex escape takes in every hex digit that follows, so "\x1A"
// and "def" in one literal would be read as a single escape.
const std::string kCtrlZ = "\x1A";

// A page line read in pieces and joined; no piece is larger than the
// channel's buffer, so a line is never held whole while it is read.
class JoinedPieces final : public files::LineSink {
 public:
  void Take(std::string_view bytes) override {
    EXPECT_LE(bytes.size(), files::kBufferSize);
    // A string_view owns nothing, so the bytes are copied before the call returns.
    text += bytes;
  }
  std::string text;
};

// Has the shape of the fixture's Read, so the table of page cases can run through it unchanged. An
// error passes through to RaisedBy, and the pieces joined so far are dropped.
std::string ReadLineInPieces(files::Channels& channels, int number) {
  JoinedPieces pieces;
  channels.ReadLine(number, pieces);
  return pieces.text;
}

// Runs tables of cases over two routes to the same readers: Run goes through the channel table by
// number, RunOnBuffer through a bare channel record whose buffer size the test picks. Both hand a
// read and an end test to RunSteps, which knows nothing of the route.
class Readers : public InTempDir {
 protected:
  using Read = std::function<std::string(files::Channels&, int)>;
  using ReadRecord = std::function<std::string(files::Channel&)>;

  // Through the channel table, with its own buffers; with
  // `lineEndsFromText` the channel takes its line ends from its text.
  void Run(const std::vector<Case>& cases, const Read& read, bool lineEndsFromText = false) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.why);
      Write("case.txt", c.bytes);
      channels_.OpenChannel("case.txt", 1, Mode::kInput);
      // Has to come before the first read, because it decides how the LFs in that read are
      // treated.
      if (lineEndsFromText) channels_.TakeLineEndsFromText(1);
      RunSteps(
          c, [&] { return read(channels_, 1); }, [&] { return channels_.AtEnd(1); });
      // Frees channel 1 for the next case. A failed ASSERT in RunSteps leaves only RunSteps, so
      // the close is still reached.
      channels_.CloseChannels({1});
    }
  }

  // On a channel record with a smaller buffer: with one byte, every byte
  // goes through the byte step, and the readers never find an item or a
  // line whole in the buffer.
  void RunOnBuffer(const std::vector<Case>& cases, const ReadRecord& read, std::uint16_t bufferSize,
                   bool lineFeedEnds = false) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.why);
      files::Channel channel = OnBuffer(c.bytes, bufferSize);
      ASSERT_TRUE(channel.handle.open());
      // No table is involved here, so the caller states the kind of line end instead of having it
      // found in the text.
      channel.lineFeedEnds = lineFeedEnds;
      RunSteps(
          c, [&] { return read(channel); }, [&] { return files::NextIsEnd(channel); });
      // The descriptor was opened by OnBuffer and not by a channel table, so it is closed by hand.
      close(host::DescriptorOf(channel.handle));
    }
  }

  // A channel record on a file of `bytes` with a buffer of `bufferSize`.
  files::Channel OnBuffer(const std::string& bytes, std::uint16_t bufferSize) {
    // The caller owns the descriptor in the returned record and closes it. A failed open is not
    // reported here; callers test `handle.open()` before they read.
    Write("case.txt", bytes);
    files::Channel channel;
    channel.handle = host::HandleOf(open(Path("case.txt").c_str(), O_RDONLY));
    // Nothing has been read from the file yet, so the record starts out with more data to come.
    channel.moreData = true;
    channel.bufferSize = bufferSize;
    return channel;
  }

 private:
  void RunSteps(const Case& c, const std::function<std::string()>& read,
                const std::function<bool()>& atEnd) {
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      switch (step.kind) {
        case Step::kItem: {
          std::string item;
          // Fatal, unlike the other checks: after an unexpected error the position is unknown, and
          // the remaining steps would only add noise.
          ASSERT_EQ(RaisedBy([&] { item = read(); }), 0);
          EXPECT_EQ(item, step.text);
          break;
        }
        case Step::kAtEnd:
          // Asking for the end must not use anything up: several cases ask and then still expect
          // the next item.
          EXPECT_TRUE(atEnd());
          break;
        case Step::kNotAtEnd:
          EXPECT_FALSE(atEnd());
          break;
        case Step::kFails:
          // Only the error number counts; text the read may have gathered is not looked at.
          EXPECT_EQ(RaisedBy([&] { read(); }), step.error);
          break;
      }
    }
  }
};

// The rules for comma-separated items in a DOS text. An LF alone vanishes, so "one\ntwo\n" is the
// single item "onetwo". A CR directly after LFs vanishes with them: in "c\n\r\rd" the first CR
// goes and the second ends "c". Blanks after the last line end show that the end test does not
// look past them: it says there is more, and the read then fails.
std::vector<Case> FieldCases() {
  // 511 bytes put the next byte at offset 511, the last one of a 512-byte block. A CR there forces
  // the reader to fetch the next block before it knows whether an LF belongs to it.
  const std::string block(511, 'x');
  // The length cases mark the limit from both sides: 32766 characters are an item, 32767 raise an
  // error. An opening quote counts too, so a quote and 32766 letters make 32767 and fail, although
  // the value alone would fit.
  return {
      {"blanks around unquoted fields go",
       "  Alpha , Beta\r\n",
       {Item("Alpha"), Item("Beta"), AtEnd()}},
      {"two commas make an empty item", "a,,b", {Item("a"), Item(""), Item("b"), AtEnd()}},
      {"a comma before CR LF leaves one empty item, LF consumed with it",
       "a,\r\n",
       {Item("a"), NotAtEnd(), Item(""), AtEnd()}},
      {"quotes keep commas; what follows the closing quote begins the next item",
       "\"x, y\"  z,w",
       {Item("x, y"), Item("z"), Item("w"), AtEnd()}},
      {"quoted blanks stay, unquoted ones go",
       "\"  padded  \",  padded  \r\n",
       {Item("  padded  "), Item("padded"), AtEnd()}},
      {"a quoted field keeps CR LF", "\"a\r\nb\",c", {Item("a\r\nb"), Item("c")}},
      {"a quote never closed runs to the end", "\"abc, def\r\n", {Item("abc, def\r\n"), AtEnd()}},
      {"tab then quote: unquoted field, value between the quotes, rest lost",
       "\t\"q\"rest,next",
       {Item("q"), Item("next")}},
      {"blanks then quote: a quoted field", "  \"q\"rest", {Item("q"), Item("rest")}},
      {"blanks and tabs only give the empty item; trailing tabs stay",
       " \t \t,x\t\t \r\n",
       {Item(""), Item("x\t\t"), AtEnd()}},
      {"LF alone does not split", "one\ntwo\n", {Item("onetwo"), AtEnd()}},
      {"a CR right after LFs goes with them",
       "a\n\n\rb,c\n\r\rd",
       {Item("ab"), Item("c"), Item("d")}},
      {"a lone CR ends an item", "one\rtwo\r\n", {Item("one"), Item("two"), AtEnd()}},
      {"1Ah ends the text",
       "abc\r\n" + kCtrlZ + "more\r\n",
       {Item("abc"), AtEnd(), Fails(errors::kInputPastEnd), AtEnd()}},
      {"a field ended by 1Ah is an item",
       "abc" + kCtrlZ + "def",
       {Item("abc"), AtEnd(), Fails(errors::kInputPastEnd)}},
      {"1Ah inside quotes ends the field", "\"ab" + kCtrlZ + "cd\"", {Item("ab"), AtEnd()}},
      {"no final line end", "first\r\nlast", {Item("first"), Item("last"), AtEnd()}},
      {"an empty file", "", {AtEnd(), Fails(errors::kInputPastEnd)}},
      {"two CR LF after the last item give one empty item",
       "x\r\n\r\n",
       {Item("x"), NotAtEnd(), Item(""), AtEnd(), Fails(errors::kInputPastEnd)}},
      {"blanks without a CR after the last item",
       "x\r\n   ",
       {Item("x"), NotAtEnd(), Fails(errors::kInputPastEnd)}},
      {"00h vanishes from fields",
       Bytes({"a", kNul, "b", kNul, ",\"c", kNul, "d\""}),
       {Item("ab"), Item("cd")}},
      {"end of the file in the middle of a field", "abc  ", {Item("abc"), AtEnd()}},
      {"a 300-character field is one item",
       std::string(300, 'f') + "\r\nnext",
       {Item(std::string(300, 'f')), Item("next")}},
      {"the longest field", std::string(32766, 'l') + "\r\n", {Item(std::string(32766, 'l'))}},
      {"one character more", std::string(32767, 'l'), {Fails(errors::kIllegalFunctionCall)}},
      {"the opening quote counts toward the limit",
       std::string("\"").append(32766, 'q').append("\""),
       {Fails(errors::kIllegalFunctionCall)}},
      {"a 40,000-character field", std::string(40000, 'm'), {Fails(errors::kIllegalFunctionCall)}},
      {"a byte put back across a block boundary",
       block + "\ry\r\n",
       {Item(block), Item("y"), AtEnd()}},
      {"CR at a block's end, LF at the next one's start",
       block + "\r\nz",
       {Item(block), Item("z"), AtEnd()}},
  };
}

TEST_F(Readers, FieldReaderSplitsAsDosTextFieldsDo) {
  // Line ends are not taken from the text here, so the DOS rules hold even for cases without a CR.
  Run(FieldCases(),
      [](files::Channels& channels, int number) { return channels.ReadItem(number); });
}

// A listing's lines, whatever they hold: a comma or a double quote is a
// byte of its line, and the line is one item.
std::vector<Case> ListingLineCases() {
  const std::string longLine(40000, 'n');
  return {
      {"commas and quotes stay in their line",
       "a,b.txt\r\n\"q\".txt\r\nx, \"y\r\n",
       {Item("a,b.txt"), Item("\"q\".txt"), Item("x, \"y"), AtEnd()}},
      {"a line of commas alone", ",,,\r\n---\r\n", {Item(",,,"), Item("---"), AtEnd()}},
      {"a quote never closed ends at its line", "\"a\r\nb\r\n", {Item("\"a"), Item("b")}},
      {"blanks around a line go", "  a b , \r\n", {Item("a b ,"), AtEnd()}},
      {"a line without its CR at the end is a line", "a,b\r\nc,d", {Item("a,b"), Item("c,d")}},
      {"a line longer than any field counts, its value cut",
       longLine + "\r\n---\r\n",
       {Item(longLine.substr(0, files::kMaxFieldLength)), Item("---"), AtEnd()}},
      {"1Ah ends the listing", "a,b\r\n" + kCtrlZ + "c\r\n", {Item("a,b"), AtEnd()}},
  };
}

// Without commas and double quotes a listing's lines are the field reader's
// items, so that every count of such a listing stays what it was (but for a
// line too long for a field, which counts); with them each line is one item.
TEST_F(Readers, AListingIsReadOneItemALine) {
  std::vector<Case> cases = ListingLineCases();
  for (const Case& c : FieldCases()) {
    const bool tooLong = std::any_of(c.steps.begin(), c.steps.end(), [](const Step& step) {
      return step.error == errors::kIllegalFunctionCall;
    });
    if (c.bytes.find_first_of(",\"") == std::string::npos && !tooLong) cases.push_back(c);
  }
  Run(cases,
      [](files::Channels& channels, int number) { return channels.ReadListingLine(number); });
  for (const std::uint16_t size : {1, 3}) {
    SCOPED_TRACE("a buffer of " + std::to_string(size));
    RunOnBuffer(cases, files::ReadListingLine, size);
  }
}

// A text without a CR: an LF ends a line as CR LF does in a DOS text; every
// other rule is the same.
std::vector<Case> UnixFieldCases() {
  // As in the DOS cases, the byte after the block is the last of 512, here the LF.
  const std::string block(511, 'u');
  // Several inputs mirror the DOS table with the opposite outcome: "one\ntwo\n" gives two items
  // here and one there. Quotes still protect an LF, just as they protect CR LF there.
  return {
      {"LF ends an item", "one\ntwo\n", {Item("one"), Item("two"), AtEnd()}},
      {"a comma before LF leaves one empty item",
       "a,\n",
       {Item("a"), NotAtEnd(), Item(""), AtEnd()}},
      {"an empty line is an empty item",
       "x\n\n",
       {Item("x"), NotAtEnd(), Item(""), AtEnd(), Fails(errors::kInputPastEnd)}},
      {"a quoted field keeps its LF", "\"a\nb\",c\n", {Item("a\nb"), Item("c"), AtEnd()}},
      {"blanks after a closing quote, then LF", "\"q\"  \nnext", {Item("q"), Item("next")}},
      {"no final line end", "first\nlast", {Item("first"), Item("last"), AtEnd()}},
      {"blanks without an LF after the last item",
       "x\n   ",
       {Item("x"), NotAtEnd(), Fails(errors::kInputPastEnd)}},
      {"LF at a block's end", block + "\nz", {Item(block), Item("z"), AtEnd()}},
      {"1Ah still ends the text", "a\n" + kCtrlZ + "b\n", {Item("a"), AtEnd()}},
  };
}

TEST_F(Readers, FieldReaderEndsAUnixTextsLinesAtLineFeeds) {
  const auto read = [](files::Channels& channels, int number) { return channels.ReadItem(number); };
  // `true` lets the channel find its line ends by itself; the loop below sets the same rule
  // directly, so the detection and the rule are tested apart.
  Run(UnixFieldCases(), read, true);
  for (const std::uint16_t size : {1, 3}) {
    SCOPED_TRACE("a buffer of " + std::to_string(size));
    RunOnBuffer(UnixFieldCases(), files::ReadField, size, true);
  }
}

// Any CR before the text's end makes it a DOS text, wherever it stands; one
// after a 1Ah is no part of the text. The channel is read from its start.
TEST_F(Readers, ALineFeedTextIsOneWithoutACarriageReturn) {
  const std::string far(1500, 'f');
  const struct {
    const char* why;
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {.why = "LF only", .bytes = "a\nb\n", .items = {"a", "b"}},
      {.why = "a CR in the first line", .bytes = "a\r\nb\nc\n", .items = {"a", "bc"}},
      {.why = "a CR three blocks on", .bytes = "a\nb\n" + far + "\r\n", .items = {"ab" + far}},
      {.why = "a CR after the 1Ah", .bytes = "a\nb\n" + kCtrlZ + "\r\n", .items = {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Write("case.txt", c.bytes);
    channels_.OpenChannel("case.txt", 1, Mode::kInput);
    channels_.TakeLineEndsFromText(1);
    std::vector<std::string> items;
    while (!channels_.AtEnd(1)) items.push_back(channels_.ReadItem(1));
    EXPECT_EQ(items, c.items);
    channels_.CloseChannels({1});
  }
}

// Lines follow other rules than fields: a lone LF always ends one, and a CR after an LF is not
// swallowed. So "a\n\r\nb" is "a", an empty line and "b", and in "a\r\r\n" the first CR ends "a"
// while CR LF ends an empty line.
std::vector<Case> PageCases() {
  // The CR again falls on offset 511. The table has it both with an LF in the next block, which
  // belongs to the line end, and with a "q", which must not be lost.
  const std::string block(511, 'p');
  // Far beyond the 32766 characters allowed for an item: that limit does not apply to lines.
  const std::string longLine(100000, 'w');
  return {
      {"CR LF, lone CR and lone LF end lines; no final line end",
       "a\r\nb\rc\nd",
       {Item("a"), Item("b"), Item("c"), Item("d"), AtEnd(), Fails(errors::kInputPastEnd)}},
      {"empty lines", "\r\n\r\nx\r\n", {Item(""), Item(""), Item("x"), AtEnd()}},
      {"LF then CR LF are two line ends", "a\n\r\nb", {Item("a"), Item(""), Item("b")}},
      {"CR CR LF", "a\r\r\n", {Item("a"), Item(""), AtEnd()}},
      {"commas, quotes and blanks pass unchanged",
       "  a, \"b\" ,c  \r\n",
       {Item("  a, \"b\" ,c  "), AtEnd()}},
      {"1Ah ends the text",
       "x" + kCtrlZ + "y\r\n",
       {Item("x"), AtEnd(), Fails(errors::kInputPastEnd)}},
      {"NUL bytes are kept", Bytes({"a", kNul, "b\r\n"}), {Item(Bytes({"a", kNul, "b"}))}},
      {"an empty file", "", {AtEnd(), Fails(errors::kInputPastEnd)}},
      {"a 100,000-byte line", longLine + "\r\nz", {Item(longLine), Item("z"), AtEnd()}},
      {"CR at a block's end, LF at the next one's start",
       block + "\r\nq",
       {Item(block), Item("q"), AtEnd()}},
      {"a lone CR at a block's end", block + "\rq", {Item(block), Item("q")}},
      {"a long line that 1Ah cuts short",
       longLine + kCtrlZ + "\r\n",
       {Item(longLine), AtEnd(), Fails(errors::kInputPastEnd)}},
  };
}

TEST_F(Readers, PageReaderGivesWholeLinesUnchanged) {
  Run(PageCases(), [](files::Channels& channels, int number) { return channels.ReadLine(number); });
}

// Both ways of reading a line share one table, so they are held to the same lines, ends and
// errors.
TEST_F(Readers, PageLinesReadInPiecesJoinToTheWholeLines) { Run(PageCases(), ReadLineInPieces); }

// How each line ended, so that it can be written back with its own end,
// over the buffer and byte by byte alike.
TEST_F(Readers, PageReaderTellsHowEachLineEnded) {
  using files::LineEnd;
  const std::string block(511, 'e');
  const struct {
    const char* why;
    std::string bytes;
    std::vector<LineEnd> ends;
  } cases[] = {
      {.why = "each kind, and none at the end",
       .bytes = "a\r\nb\nc\rd",
       .ends = {LineEnd::kCrLf, LineEnd::kLf, LineEnd::kCr, LineEnd::kNone}},
      {.why = "a CR at the end of the file", .bytes = "a\r", .ends = {LineEnd::kCr}},
      {.why = "a 1Ah after the last line's end", .bytes = "a\n" + kCtrlZ, .ends = {LineEnd::kLf}},
      {.why = "a 1Ah ends a line without its end",
       .bytes = "a" + kCtrlZ + "\r\n",
       .ends = {LineEnd::kNone}},
      {.why = "CR and LF on two blocks",
       .bytes = block + "\r\nz\n",
       .ends = {LineEnd::kCrLf, LineEnd::kLf}},
  };
  for (const std::uint16_t size : {files::kBufferSize, std::uint16_t{1}, std::uint16_t{3}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.why) + ", a buffer of " + std::to_string(size));
      files::Channel channel = OnBuffer(c.bytes, size);
      ASSERT_TRUE(channel.handle.open());
      std::vector<LineEnd> ends;
      while (!files::NextIsEnd(channel)) {
        JoinedPieces pieces;
        ends.push_back(files::ReadLineInPieces(channel, pieces));
      }
      close(host::DescriptorOf(channel.handle));
      EXPECT_EQ(ends, c.ends);
    }
  }
}

// The same cases byte by byte, and with block ends in other places: the
// path over the buffer and the byte step give the same items and errors.
TEST_F(Readers, EveryBufferSizeGivesTheSameItemsAndLines) {
  // With one byte, a CR and its LF are never in the buffer together. With three, the ends fall
  // inside items: "a,,b" arrives as "a,," and "b".
  for (const std::uint16_t size : {1, 3}) {
    SCOPED_TRACE("a buffer of " + std::to_string(size));
    RunOnBuffer(FieldCases(), files::ReadField, size);
    RunOnBuffer(PageCases(), files::ReadWholeLine, size);
  }
}

TEST_F(Readers, ReadersShareOneChannelPosition) {
  // ReadItem takes "a" with its comma, so ReadLine starts at "b" and uses up the CR LF. The next
  // ReadLine keeps the comma in "whole, line", and the last item ends with the file.
  Write("mixed.txt", "a,b\r\nwhole, line\r\nc");
  channels_.OpenChannel("mixed.txt", 2, Mode::kInput);
  EXPECT_EQ(channels_.ReadItem(2), "a");
  EXPECT_EQ(channels_.ReadLine(2), "b");
  EXPECT_EQ(channels_.ReadLine(2), "whole, line");
  EXPECT_EQ(channels_.ReadItem(2), "c");
  EXPECT_TRUE(channels_.AtEnd(2));
}

}  // namespace
}  // namespace files_test
