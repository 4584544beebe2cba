#pragma once

// Buffered output to one handle, written in large pieces with CR LF line
// ends: what the interpreter writes is a DOS text file.

#include "interpreter/texts.h"
#include "support/dos/common/host_error.h"
#include "support/dos/common/host_handle.h"

namespace tallycmd {

class OutputStream {
 public:
  explicit OutputStream(host::Handle handle) : handle_(handle) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // One line: the text, then CR LF. A line feed inside the text becomes CR
  // LF as well, so that every line written ends the DOS way.
  void Line(View text);

  // Writes what is buffered. Once the host has refused a write, nothing
  // more is written: a failed write is not tried again.
  void Flush();
  // The host's error for the write it refused, if it refused one.
  host::HostError error() const { return error_; }
  bool failed() const { return error_.failed(); }

  // Later lines go to `handle`; what is buffered is written first.
  void SwitchTo(host::Handle handle);

 private:
  void Append(View bytes);

  host::Handle handle_;
  Text buffer_;
  host::HostError error_;
};

}  // namespace tallycmd
