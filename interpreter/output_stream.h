#pragma once

// Buffered output to one handle, written in large pieces with CR LF line
// ends: what the interpreter writes is a DOS text file.

#include <string>
#include <string_view>

namespace tallycmd {

class OutputStream {
 public:
  explicit OutputStream(int handle) : handle_(handle) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // One line: the text, then CR LF. A line feed inside the text becomes CR
  // LF as well, so that every line written ends the DOS way.
  void Line(std::string_view text);

  // Writes what is buffered; throws dos::DosError when the host refuses.
  void Flush();

  // Later lines go to `handle`; what is buffered is written first.
  void SwitchTo(int handle);
  int handle() const { return handle_; }

 private:
  void Append(std::string_view bytes);

  int handle_;
  std::string buffer_;
};

}  // namespace tallycmd
