#include "interpreter/output_stream.h"

#include "host/files.h"

namespace tallycmd {
namespace {

// Listings of a whole tree can be large; they go out in pieces of this size.
constexpr size_t kFlushSize = 64 * 1024;

}  // namespace

OutputStream::OutputStream(host::StandardStream stream)
    : handle_(host::StandardHandle(stream)), lineEnd_(host::StandardLineEnd()) {}

void OutputStream::Append(View bytes) {
  if (failed()) return;
  buffer_ += bytes;
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputStream::Line(View text) {
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != View::npos; lf = text.find('\n', start)) {
    View piece = text.substr(start, lf - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    Append(piece);
    Append(lineEnd_);
    start = lf + 1;
  }
  Append(text.substr(start));
  Append(lineEnd_);
}

void OutputStream::Flush() {
  if (buffer_.empty() || failed()) return;
  error_ = host::WriteEveryByte(handle_, buffer_.data(), buffer_.size()).error;
  buffer_.clear();
}

void OutputStream::SwitchToFile(host::Handle handle) {
  Flush();
  handle_ = handle;
  lineEnd_ = "\r\n";
}

}  // namespace tallycmd
