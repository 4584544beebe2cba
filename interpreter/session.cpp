#include "interpreter/session.h"

#include <unistd.h>

#include "interpreter/messages.h"
#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {

Session::Session() : out_(STDOUT_FILENO), screen_(STDERR_FILENO) {}

Session::~Session() {
  if (redirection_ >= 0) dos::CloseOutputFile(redirection_);
}

void Session::Report(View message) {
  failed_ = true;
  screen_.Line(message);
}

void Session::RedirectOutput(int handle) {
  out_.SwitchTo(handle);
  redirection_ = handle;
}

int Session::Finish() {
  out_.Flush();
  if (redirection_ >= 0) {
    dos::CloseOutputFile(redirection_);
    redirection_ = -1;
  }
  if (out_.failed()) Report(MessageOfWriteError(out_.error()));
  // A screen that is gone leaves nowhere to tell it.
  screen_.Flush();
  return failed_ ? 1 : 0;
}

}  // namespace tallycmd
