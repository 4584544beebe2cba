#pragma once

// One run of the interpreter: where its output and its messages go, and
// whether the command did its work.

#include "interpreter/dos_paths.h"
#include "interpreter/output_stream.h"
#include "interpreter/texts.h"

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
  void Report(View message);
  bool failed() const { return failed_; }

  // Where relative names start.
  WorkingDirectory& workingDirectory() { return workingDirectory_; }

  // From now on the output goes to `handle`, which the session closes.
  void RedirectOutput(int handle);

  // Writes the output and closes the redirection, then writes the messages,
  // the one for output that could not be written last. Returns the exit
  // status: 0 when the command did its work.
  int Finish();

 private:
  OutputStream out_;
  OutputStream screen_;
  WorkingDirectory workingDirectory_;
  int redirection_ = -1;
  bool failed_ = false;
};

}  // namespace tallycmd
