#include "support/lean/text.h"

#include <string.h>

namespace lean {

char Text::empty_[1] = {'\0'};

View View::substr(size_t at, size_t count) const {
  if (at > size_) at = size_;
  if (count > size_ - at) count = size_ - at;
  return View(data_ + at, count);
}

size_t View::find(char c, size_t from) const {
  for (size_t at = from; at < size_; ++at) {
    if (data_[at] == c) return at;
  }
  return npos;
}

size_t View::find(View text, size_t from) const {
  if (text.size_ > size_) return npos;
  for (size_t at = from; at + text.size_ <= size_; ++at) {
    if (memcmp(data_ + at, text.data_, text.size_) == 0) return at;
  }
  return npos;
}

size_t View::rfind(char c, size_t before) const {
  size_t at = before < size_ ? before + 1 : size_;
  while (at > 0) {
    if (data_[--at] == c) return at;
  }
  return npos;
}

size_t View::find_first_of(View set, size_t from) const {
  for (size_t at = from; at < size_; ++at) {
    if (set.find(data_[at]) != npos) return at;
  }
  return npos;
}

bool View::starts_with(View text) const {
  return text.size_ <= size_ && memcmp(data_, text.data_, text.size_) == 0;
}

bool View::ends_with(View text) const {
  return text.size_ <= size_ && memcmp(data_ + size_ - text.size_, text.data_, text.size_) == 0;
}

bool operator==(View a, View b) {
  return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}

bool operator<(View a, View b) {
  const size_t shorter = a.size() < b.size() ? a.size() : b.size();
  const int order = memcmp(a.data(), b.data(), shorter);
  return order < 0 || (order == 0 && a.size() < b.size());
}

Text::Text(View text) { append(text); }

Text::Text(Text&& other) noexcept
    : bytes_(other.bytes_), size_(other.size_), capacity_(other.capacity_) {
  other.bytes_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    clear();
    append(other);
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    delete[] bytes_;
    bytes_ = other.bytes_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.bytes_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

Text::~Text() { delete[] bytes_; }

void Text::reserve(size_t capacity) {
  if (capacity <= capacity_ && bytes_ != nullptr) return;
  char* grown = new char[capacity + 1];
  if (size_ > 0) memcpy(grown, bytes_, size_);
  grown[size_] = '\0';
  delete[] bytes_;
  bytes_ = grown;
  capacity_ = capacity;
}

void Text::clear() {
  size_ = 0;
  if (bytes_ != nullptr) bytes_[0] = '\0';
}

void Text::push_back(char c) {
  if (bytes_ == nullptr || size_ == capacity_) reserve(capacity_ < 8 ? 16 : capacity_ * 2);
  bytes_[size_++] = c;
  bytes_[size_] = '\0';
}

void Text::MakeRoom(size_t more) {
  if (bytes_ != nullptr && size_ + more <= capacity_) return;
  const size_t doubled = capacity_ * 2;
  reserve(size_ + more > doubled ? size_ + more : doubled);
}

Text& Text::append(View text) {
  if (text.empty()) return *this;
  // The text may be a part of this one, which growing moves.
  const bool own = bytes_ != nullptr && text.data() >= bytes_ && text.data() <= bytes_ + size_;
  const size_t offset = own ? static_cast<size_t>(text.data() - bytes_) : 0;
  MakeRoom(text.size());
  memmove(bytes_ + size_, own ? bytes_ + offset : text.data(), text.size());
  size_ += text.size();
  bytes_[size_] = '\0';
  return *this;
}

Text& Text::append(size_t count, char c) {
  if (count == 0) return *this;
  MakeRoom(count);
  memset(bytes_ + size_, c, count);
  size_ += count;
  bytes_[size_] = '\0';
  return *this;
}

Text operator+(View a, View b) {
  Text joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}

Text Decimal(unsigned long long number) {
  char digits[24];
  size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  return Text(digits + at, sizeof digits - at);
}

Text EscapeControlBytes(View text, bool keepLineFeeds) {
  constexpr char kHex[] = "0123456789abcdef";
  Text escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (!IsControlByte(c) || (keepLineFeeds && c == '\n')) {
      escaped.push_back(c);
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    escaped.append("\\x");
    escaped.push_back(kHex[byte >> 4]);
    escaped.push_back(kHex[byte & 0xF]);
  }
  return escaped;
}

}  // namespace lean
