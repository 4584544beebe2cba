#include "host/console_sequences.h"

namespace host {
namespace {

constexpr char kEscape = '\x1b';

// Text is every byte but the control bytes: UTF-8 above 0x7F too.
bool IsText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte != 0x7f;
}

// How many bytes at the end of `text` begin a UTF-8 character that they do
// not finish: the next write brings the rest.
std::size_t UnfinishedCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// Reads the sequence that starts at `at` (its ESC). Returns where the next
// order starts, or npos when the sequence is not complete yet.
std::size_t ReadSequence(std::string_view bytes, std::size_t at,
                         const std::function<void(const ConsoleOrder&)>& take) {
  std::size_t next = at + 1;
  if (next >= bytes.size()) return std::string_view::npos;
  // Only CSI is written; any other escape is dropped with the byte after it.
  if (bytes[next] != '[') return next + 1;
  ++next;
  ConsoleOrder order;
  order.kind = ConsoleOrder::Kind::kSequence;
  if (next < bytes.size() && bytes[next] == '?') {
    order.privateMode = true;
    ++next;
  }
  int number = 0;
  bool inNumber = false;
  for (; next < bytes.size(); ++next) {
    const char c = bytes[next];
    if (c >= '0' && c <= '9') {
      if (number < 100000) number = number * 10 + (c - '0');
      inNumber = true;
    } else if (c == ';') {
      order.numbers.push_back(number);
      number = 0;
      inNumber = false;
    } else if (c >= 0x40 && c <= 0x7e) {
      if (inNumber || !order.numbers.empty()) order.numbers.push_back(number);
      order.final = c;
      take(order);
      return next + 1;
    } else {
      return next;  // not a sequence after all: dropped up to here
    }
  }
  return std::string_view::npos;
}

}  // namespace

void ConsoleSequenceReader::Read(std::string_view bytes,
                                 const std::function<void(const ConsoleOrder&)>& take) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_;
    joined.append(bytes);
    pending_.clear();
    bytes = joined;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = bytes[at];
    if (IsText(c)) {
      std::size_t end = at + 1;
      while (end < bytes.size() && IsText(bytes[end])) ++end;
      std::size_t kept = 0;
      if (end == bytes.size()) kept = UnfinishedCharacter(bytes.substr(at, end - at));
      if (end - kept > at) {
        ConsoleOrder order;
        order.text = bytes.substr(at, end - kept - at);
        take(order);
      }
      if (kept > 0) {
        pending_ = std::string(bytes.substr(end - kept));
        return;
      }
      at = end;
    } else if (c == kEscape) {
      const std::size_t next = ReadSequence(bytes, at, take);
      if (next == std::string_view::npos) {
        pending_ = std::string(bytes.substr(at));
        return;
      }
      at = next;
    } else {
      if (c == '\n' || c == '\r' || c == '\a') {
        ConsoleOrder order;
        order.kind = ConsoleOrder::Kind::kControl;
        order.control = c;
        take(order);
      }
      ++at;
    }
  }
}

}  // namespace host
