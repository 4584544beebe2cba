#pragma once

// One run of the interpreter: where its output and its messages go, and
// whether the command did its work.

#include <string_view>

#include "interpreter/output_stream.h"

namespace tallycmd {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Standard output, or the redirection's file once it is open.
  OutputStream& out() { return out_; }

  // A message on the screen; the command has not done all its work.
  void Report(std::string_view message);
  bool failed() const { return failed_; }

  // From now on the output goes to `handle`, which the session closes.
  void RedirectOutput(int handle);

  // Writes the output, closes the redirection, then writes the messages.
  // Throws dos::DosError when the output cannot be written.
  void FinishOutput();
  void FinishMessages();

 private:
  OutputStream out_;
  OutputStream screen_;
  int redirection_ = -1;
  bool failed_ = false;
};

}  // namespace tallycmd
