#include "interpreter/session.h"

#include "support/dos/common/file_handles.h"

namespace tallycmd {

Session::Session() : out_(host::StandardStream::kOutput), screen_(host::StandardStream::kError) {}

// The bytes are written already; a failed close loses nothing more.
Session::~Session() {
  if (redirection_.open()) host::CloseHandle(redirection_);
}

void Session::Report(Message message, View detail) {
  failed_ = true;
  if (detail.empty()) return screen_.Line(TextOf(message));
  // The detail is text of the command line: no byte of it may act on the
  // terminal or the log that the screen is.
  screen_.Line(TextOf(message) + lean::EscapeControlBytes(detail));
}

void Session::RedirectOutput(host::Handle handle) {
  out_.SwitchToFile(handle);
  redirection_ = handle;
}

int Session::Finish() {
  out_.Flush();
  if (redirection_.open()) {
    host::CloseHandle(redirection_);
    redirection_ = host::kNoHandle;
  }
  if (out_.failed()) Report(MessageOf(host::FailureOf(out_.error()), HostOperation::kWriting));
  // A screen that is gone leaves nowhere to tell it.
  screen_.Flush();
  return failed_ ? 1 : 0;
}

}  // namespace tallycmd
