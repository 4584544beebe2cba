#pragma once

// Text for code that the companion interpreter shares with the program: a
// view of bytes held elsewhere and an owning text, with the members of
// std::string_view and std::string that such code needs. The interpreter is
// built with the C++ language alone, without the standard library, so that
// it starts as fast as a program can; the program's build gets conversions
// to and from the standard types on top.

#include <stddef.h>

#ifndef TALLYUP_LEAN
#include <string>
#include <string_view>
#endif

namespace lean {

class View {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr View() = default;
  // Never null, so that no empty view hands the C library a null pointer.
  constexpr View(const char* data, size_t size) : data_(data != nullptr ? data : ""), size_(size) {}
  // A C string, without its NUL.
  constexpr View(const char* text) : data_(text), size_(__builtin_strlen(text)) {}
#ifndef TALLYUP_LEAN
  View(const std::string& text) : data_(text.data()), size_(text.size()) {}
  constexpr View(std::string_view text) : View(text.data(), text.size()) {}
  constexpr operator std::string_view() const { return {data_, size_}; }
#endif

  constexpr const char* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr char operator[](size_t at) const { return data_[at]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }

  // As std::string_view's: `at` past the end gives an empty view.
  View substr(size_t at, size_t count = npos) const;
  void remove_prefix(size_t count) {
    data_ += count;
    size_ -= count;
  }
  void remove_suffix(size_t count) { size_ -= count; }

  size_t find(char c, size_t from = 0) const;
  size_t find(View text, size_t from = 0) const;
  size_t rfind(char c, size_t before = npos) const;
  size_t find_first_of(View set, size_t from = 0) const;
  bool starts_with(View text) const;
  bool ends_with(View text) const;

 private:
  const char* data_ = "";
  size_t size_ = 0;
};

// Byte for byte, unsigned, as std::string compares.
bool operator==(View a, View b);
bool operator<(View a, View b);

class Text {
 public:
  static constexpr size_t npos = View::npos;

  Text() = default;
  Text(View text);
  Text(const char* text) : Text(View(text)) {}
  Text(const char* data, size_t size) : Text(View(data, size)) {}
  Text(const Text& other) : Text(View(other)) {}
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();
#ifndef TALLYUP_LEAN
  Text(const std::string& text) : Text(View(text)) {}
  Text(std::string_view text) : Text(View(text)) {}
  operator std::string() const { return std::string(data(), size_); }
#endif

  operator View() const { return View(data(), size_); }
  View view() const { return View(data(), size_); }

  // Never null; the bytes are followed by a NUL.
  const char* c_str() const { return data(); }
  const char* data() const { return bytes_ != nullptr ? bytes_ : ""; }
  char* data() { return bytes_ != nullptr ? bytes_ : empty_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t at) const { return bytes_[at]; }
  char& operator[](size_t at) { return bytes_[at]; }
  char front() const { return bytes_[0]; }
  char back() const { return bytes_[size_ - 1]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  char* begin() { return data(); }
  char* end() { return data() + size_; }

  void reserve(size_t capacity);
  void clear();
  void push_back(char c);
  void pop_back() { bytes_[--size_] = '\0'; }
  Text& operator+=(char c) {
    push_back(c);
    return *this;
  }
  Text& operator+=(View text) { return append(text); }
  Text& append(View text);
  // `count` copies of `c`.
  Text& append(size_t count, char c);

  Text substr(size_t at, size_t count = npos) const { return Text(view().substr(at, count)); }
  size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  size_t find(View text, size_t from = 0) const { return view().find(text, from); }
  size_t rfind(char c, size_t before = npos) const { return view().rfind(c, before); }
  size_t find_first_of(View set, size_t from = 0) const { return view().find_first_of(set, from); }
  bool starts_with(View text) const { return view().starts_with(text); }
  bool ends_with(View text) const { return view().ends_with(text); }

 private:
  // Grows, when needed, to take `more` bytes besides the ones held.
  void MakeRoom(size_t more);

  char* bytes_ = nullptr;  // size_ bytes and a NUL, or nothing yet
  size_t size_ = 0;
  size_t capacity_ = 0;  // bytes before the NUL's place
  static char empty_[1];
};

Text operator+(View a, View b);

// The decimal digits of a number.
Text Decimal(unsigned long long number);

// A byte that a line on standard error never holds as it stands: below 20h
// but the tab, and 7Fh.
constexpr bool IsControlByte(char c) {
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
}

// `text` as a line of standard error shows it, so that no text from outside
// (a list file, a name, a setting) reaches a terminal or a log as a control
// byte: each such byte written as \xHH (ESC as \x1b), as ls and systemd
// quote names; every other byte as it is. With `keepLineFeeds`, a LF stays
// the line end it is (text of several lines, such as what a command shows).
Text EscapeControlBytes(View text, bool keepLineFeeds = false);

}  // namespace lean
