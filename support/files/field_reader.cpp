#include "support/files/field_reader.h"

#include <algorithm>
#include <cstdint>

#include "support/errors/raise.h"

namespace files {
namespace {

constexpr int kBlank = ' ';
constexpr int kQuote = '"';
constexpr int kComma = ',';
constexpr int kCr = '\r';
constexpr int kLf = '\n';

// What a read takes for one item: a field of the field reader, or a line of
// a listing, in which commas and double quotes are bytes like any other.
enum class Items { kFields, kLines };

// Gathers one item's text, counting it against the limit. The text goes
// straight into the item, a run of ordinary bytes at a time, so a long field
// costs no more than one copy of its bytes and is never cut short. A line
// of a listing counts whatever its length: past the limit its bytes are
// passed over.
template <Items kItems>
class Gathering {
 public:
  void Add(int byte) {
    if (!Count(1)) return;
    text_.push_back(static_cast<char>(byte));
  }

  void Add(const char* bytes, std::size_t count) {
    if (!Count(count)) count = kMaxFieldLength - text_.size();
    text_.append(bytes, count);
  }

  // How many more bytes a run may offer: up to the one that passes the limit.
  std::size_t RunLimit() const {
    return kItems == Items::kLines ? SIZE_MAX : kMaxFieldLength - text_.size() + 1;
  }

  std::string& Text() { return text_; }

 private:
  // False for a line that passes the limit.
  bool Count(std::size_t count) {
    if (text_.size() + count <= kMaxFieldLength) return true;
    if (kItems == Items::kFields) errors::RaiseError(errors::kIllegalFunctionCall);
    return false;
  }

  std::string text_;
};

// The bytes that a field's rules look at one by one; every other byte is
// simply gathered, so a run of them is taken from the buffer in one piece.
struct ByteClasses {
  bool unquoted[256] = {};
  bool quoted[256] = {};
  bool line[256] = {};  // a listing's line: an unquoted field without commas
  constexpr ByteClasses() {
    for (const int b : {kComma, kCr, kLf, 0, int{kTextEnd}}) unquoted[b] = true;
    for (const int b : {kQuote, 0, int{kTextEnd}}) quoted[b] = true;
    for (const int b : {kCr, kLf, 0, int{kTextEnd}}) line[b] = true;
  }
};
constexpr ByteClasses kClasses;

template <Items kItems>
constexpr const bool (&kOrdinaryEnds)[256] = kItems == Items::kFields ? kClasses.unquoted
                                                                      : kClasses.line;

// The first byte at or after `at` that the unquoted rules look at, or `filled`.
template <Items kItems>
std::size_t FindUnquotedSpecial(const unsigned char* data, std::size_t at, std::size_t filled) {
  const bool* const special = kOrdinaryEnds<kItems>;
  // Four bytes to one test while no special byte is among them.
  while (at + 4 <= filled && !(special[data[at]] | special[data[at + 1]] | special[data[at + 2]] |
                               special[data[at + 3]])) {
    at += 4;
  }
  while (at < filled && !special[data[at]]) ++at;
  return at;
}

// Gathers the byte just taken, known to be an ordinary one, with the
// ordinary bytes that follow it in the channel's buffer, in one piece.
template <Items kItems>
void GatherRun(Channel& channel, Gathering<kItems>& gathered, const bool (&special)[256]) {
  const unsigned char* const start = channel.buffer.data() + channel.next - 1;
  const std::size_t available =
      std::min<std::size_t>(channel.filled - channel.next + 1, gathered.RunLimit());
  std::size_t length = 1;
  while (length < available && !special[start[length]]) ++length;
  channel.next = static_cast<std::uint16_t>(channel.next + length - 1);
  gathered.Add(reinterpret_cast<const char*>(start), length);
}

// After a CR: an LF that follows belongs to the line end.
void EndLine(Channel& channel) {
  const int byte = TakeByte(channel);
  if (byte != kLf && byte != kEnd) PutBack(channel);
}

// After a closing quote, or when the end of the text ended the field. In a
// Unix text an LF is the whole line end.
void EndField(Channel& channel) {
  int byte;
  do {
    byte = TakeByte(channel);
  } while (byte == kBlank);
  if (byte == kCr) {
    EndLine(channel);
  } else if (byte != kComma && byte != kEnd && !(byte == kLf && channel.lineFeedEnds)) {
    PutBack(channel);  // it begins the next item
  }
}

void GatherQuoted(Channel& channel, Gathering<Items::kFields>& gathered) {
  gathered.Add(kQuote);
  for (;;) {
    const int byte = TakeByte(channel);
    if (byte == kQuote || byte == kEnd) break;
    if (byte != 0) GatherRun(channel, gathered, kClasses.quoted);
  }
  EndField(channel);
}

template <Items kItems>
void GatherUnquoted(Channel& channel, Gathering<kItems>& gathered, int byte) {
  for (;;) {
    switch (byte) {
      case kComma:
        if (kItems == Items::kFields) return;
        GatherRun(channel, gathered, kOrdinaryEnds<kItems>);
        break;
      case kCr:
        EndLine(channel);
        return;
      case kLf:
        if (channel.lineFeedEnds) return;
        // Lines ended by LF alone are not split; a CR right after the LFs
        // goes with them, and the byte after that is judged afresh.
        do {
          byte = TakeByte(channel);
        } while (byte == kLf);
        if (byte == kCr) byte = TakeByte(channel);
        if (byte == kEnd) return EndField(channel);
        continue;
      case 0:
        break;
      default:
        GatherRun(channel, gathered, kOrdinaryEnds<kItems>);
        break;
    }
    byte = TakeByte(channel);
    if (byte == kEnd) return EndField(channel);
  }
}

// The value of a gathered field: blanks and tabs in front passed over; a
// double quote then keeps what follows it up to the next one, unchanged;
// otherwise trailing blanks go and trailing tabs stay.
template <Items kItems>
void MakeValue(std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  std::size_t end = text.size();
  if (kItems == Items::kFields && start < end && text[start] == kQuote) {
    ++start;
    const auto close = text.find(static_cast<char>(kQuote), start);
    if (close != std::string::npos) end = close;
  } else {
    while (end > start && text[end - 1] == ' ') --end;
  }
  text.resize(end);
  if (start > 0) text.erase(0, start);
}

// Where the common field lies in the buffer: unquoted, free of the bytes
// the rules look at one by one, and ended by a comma, by a CR whose next
// byte is there too, or in a Unix text by an LF. Its value is
// [valueStart, valueEnd); `after` is where the next item begins.
struct FieldInBuffer {
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
  std::size_t after = 0;
};

// False, having taken nothing, for any other field; the rules byte by byte
// then read it.
template <Items kItems>
bool FindFieldInBuffer(const Channel& channel, FieldInBuffer& field) {
  constexpr bool kFields = kItems == Items::kFields;
  if (!channel.moreData) return false;
  const unsigned char* const data = channel.buffer.data();
  const std::size_t filled = channel.filled;
  std::size_t at = channel.next;
  while (at < filled && data[at] == kBlank) ++at;
  if (at == filled || (kFields && data[at] == kQuote)) return false;
  const std::size_t start = at;
  at = FindUnquotedSpecial<kItems>(data, at, filled);
  if (at == filled) return false;
  field.after = at + 1;
  if (data[at] == kCr) {
    if (field.after == filled || data[field.after] == kTextEnd) return false;
    if (data[field.after] == kLf) ++field.after;
  } else if (!(kFields && data[at] == kComma) && !(data[at] == kLf && channel.lineFeedEnds)) {
    return false;
  }
  std::size_t valueStart = start;
  while (valueStart < at && (data[valueStart] == kBlank || data[valueStart] == '\t')) ++valueStart;
  if (kFields && valueStart < at && data[valueStart] == kQuote) return false;
  std::size_t valueEnd = at;
  while (valueEnd > valueStart && data[valueEnd - 1] == kBlank) --valueEnd;
  field.valueStart = valueStart;
  field.valueEnd = valueEnd;
  return true;
}

template <Items kItems>
std::string ReadFieldByteByByte(Channel& channel) {
  int byte = TakeByte(channel);
  while (byte == kBlank) byte = TakeByte(channel);
  if (byte == kEnd) errors::RaiseError(errors::kInputPastEnd);
  Gathering<kItems> gathered;
  if constexpr (kItems == Items::kFields) {
    if (byte == kQuote) {
      GatherQuoted(channel, gathered);
      MakeValue<kItems>(gathered.Text());
      return std::move(gathered.Text());
    }
  }
  GatherUnquoted(channel, gathered, byte);
  MakeValue<kItems>(gathered.Text());
  return std::move(gathered.Text());
}

template <Items kItems>
std::string ReadItemOf(Channel& channel) {
  FieldInBuffer field;
  if (!FindFieldInBuffer<kItems>(channel, field)) return ReadFieldByteByByte<kItems>(channel);
  channel.next = static_cast<std::uint16_t>(field.after);
  return std::string(reinterpret_cast<const char*>(channel.buffer.data()) + field.valueStart,
                     field.valueEnd - field.valueStart);
}

}  // namespace

std::string ReadField(Channel& channel) { return ReadItemOf<Items::kFields>(channel); }

std::string ReadListingLine(Channel& channel) { return ReadItemOf<Items::kLines>(channel); }

}  // namespace files
