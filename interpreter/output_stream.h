#pragma once

// Buffered output to one handle, written in large pieces: a file gets CR LF
// line ends, as a DOS text file has them; a standard stream the
// interpreter inherits gets the host's own (host::StandardLineEnd), so that
// a log on a POSIX host is a Unix text.

#include "host/errors.h"
#include "host/files.h"
#include "interpreter/texts.h"

namespace tallycmd {

class OutputStream {
 public:
  // On a standard stream.
  explicit OutputStream(host::StandardStream stream);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // One line: the text, then the line end. A line feed inside the text
  // becomes the line end as well, so that every line ends alike.
  void Line(View text);

  // Writes what is buffered. Once the host has refused a write, nothing
  // more is written: a failed write is not tried again.
  void Flush();
  // The host's error for the write it refused, if it refused one.
  host::HostError error() const { return error_; }
  bool failed() const { return error_.failed(); }

  // Later lines go to the file `handle`, with CR LF; what is buffered is
  // written first.
  void SwitchToFile(host::Handle handle);

 private:
  void Append(View bytes);

  host::Handle handle_;
  View lineEnd_;
  Text buffer_;
  host::HostError error_;
};

}  // namespace tallycmd
