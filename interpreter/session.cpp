#include "interpreter/session.h"

#include <unistd.h>

#include "support/dos/interpreter/interpreter_files.h"

namespace tallycmd {

Session::Session() : out_(STDOUT_FILENO), screen_(STDERR_FILENO) {}

Session::~Session() {
  if (redirection_ >= 0) dos::CloseOutputFile(redirection_);
}

void Session::Report(std::string_view message) {
  failed_ = true;
  screen_.Line(message);
}

void Session::RedirectOutput(int handle) {
  out_.SwitchTo(handle);
  redirection_ = handle;
}

void Session::FinishOutput() {
  out_.Flush();
  if (redirection_ >= 0) {
    dos::CloseOutputFile(redirection_);
    redirection_ = -1;
    out_.SwitchTo(STDOUT_FILENO);
  }
}

void Session::FinishMessages() {
  try {
    screen_.Flush();
  } catch (...) {
    // The screen is gone; there is nowhere left to tell it.
  }
}

}  // namespace tallycmd
