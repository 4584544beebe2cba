#include "interpreter/output_stream.h"

#include "support/dos/common/host_errors.h"
#include "support/dos/common/host_handles.h"

namespace tallycmd {
namespace {

// Listings of a whole tree can be large; they go out in pieces of this size.
constexpr std::size_t kFlushSize = 64 * 1024;

}  // namespace

void OutputStream::Append(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kFlushSize) Flush();
}

void OutputStream::Line(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
       lf = text.find('\n', start)) {
    std::string_view piece = text.substr(start, lf - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    Append(piece);
    Append("\r\n");
    start = lf + 1;
  }
  Append(text.substr(start));
  Append("\r\n");
}

void OutputStream::Flush() {
  if (buffer_.empty()) return;
  // Emptied first: a failed write must not be tried again at the end.
  std::string pending;
  pending.swap(buffer_);
  const dos::WriteOutcome outcome = dos::WriteEveryByte(handle_, pending.data(), pending.size());
  if (outcome.error != 0) dos::ThrowErrno(outcome.error);
}

void OutputStream::SwitchTo(int handle) {
  Flush();
  handle_ = handle;
}

}  // namespace tallycmd
