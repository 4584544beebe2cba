#include "support/files/field_reader.h"

#include "support/errors/raise.h"

namespace files {
namespace {

constexpr int kBlank = ' ';
constexpr int kQuote = '"';
constexpr int kComma = ',';
constexpr int kCr = '\r';
constexpr int kLf = '\n';

// Gathers a field in pieces of 255 bytes, each joined to the text so far
// when it fills, so that a long field costs one join per piece.
class Gathering {
 public:
  void Add(int byte) {
    if (used_ == kPiece) {
      text_.append(piece_, kPiece);
      used_ = 0;
    }
    piece_[used_++] = static_cast<char>(byte);
    if (++count_ > kMaxFieldLength) errors::RaiseError(errors::kIllegalFunctionCall);
  }

  std::string Take() {
    text_.append(piece_, used_);
    used_ = 0;
    return std::move(text_);
  }

 private:
  static constexpr std::size_t kPiece = 255;
  char piece_[kPiece];
  std::size_t used_ = 0;
  std::size_t count_ = 0;
  std::string text_;
};

// After a CR: an LF that follows belongs to the line end.
void EndLine(Channel& channel) {
  const int byte = TakeByte(channel);
  if (byte != kLf && byte != kEnd) PutBack(channel);
}

// After a closing quote, or when the end of the text ended the field.
void EndField(Channel& channel) {
  int byte;
  do {
    byte = TakeByte(channel);
  } while (byte == kBlank);
  if (byte == kCr) {
    EndLine(channel);
  } else if (byte != kComma && byte != kEnd) {
    PutBack(channel);  // it begins the next item
  }
}

void GatherQuoted(Channel& channel, Gathering& gathered) {
  gathered.Add(kQuote);
  for (;;) {
    const int byte = TakeByte(channel);
    if (byte == kQuote || byte == kEnd) break;
    if (byte != 0) gathered.Add(byte);
  }
  EndField(channel);
}

void GatherUnquoted(Channel& channel, Gathering& gathered, int byte) {
  for (;;) {
    switch (byte) {
      case kComma:
        return;
      case kCr:
        EndLine(channel);
        return;
      case kLf:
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
        gathered.Add(byte);
        break;
    }
    byte = TakeByte(channel);
    if (byte == kEnd) return EndField(channel);
  }
}

// The value of a gathered field: blanks and tabs in front passed over; a
// double quote then keeps what follows it up to the next one, unchanged;
// otherwise trailing blanks go and trailing tabs stay.
std::string ValueOf(std::string text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  if (text[start] == kQuote) {
    const auto close = text.find(static_cast<char>(kQuote), start + 1);
    const auto end = close == std::string::npos ? text.size() : close;
    text.resize(end);
    text.erase(0, start + 1);
    return text;
  }
  text.resize(text.find_last_not_of(' ') + 1);
  text.erase(0, start);
  return text;
}

}  // namespace

std::string ReadField(Channel& channel) {
  int byte = TakeByte(channel);
  while (byte == kBlank) byte = TakeByte(channel);
  if (byte == kEnd) errors::RaiseError(errors::kInputPastEnd);
  Gathering gathered;
  if (byte == kQuote) {
    GatherQuoted(channel, gathered);
  } else {
    GatherUnquoted(channel, gathered, byte);
  }
  return ValueOf(gathered.Take());
}

}  // namespace files
