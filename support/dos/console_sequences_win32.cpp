#include "support/dos/console_sequences.h"

namespace dos {
namespace {

constexpr char kEscape = '\x1b';

bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7e; }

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
    if (IsPrintable(c)) {
      std::size_t end = at + 1;
      while (end < bytes.size() && IsPrintable(bytes[end])) ++end;
      ConsoleOrder order;
      order.text = bytes.substr(at, end - at);
      take(order);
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

}  // namespace dos
