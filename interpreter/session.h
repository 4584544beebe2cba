#pragma once

// One run of the interpreter: where its output and its messages go, the
// redirection that takes its output, and whether the command did its work.

#include "host/files.h"
#include "interpreter/command_parser.h"
#include "interpreter/messages.h"
#include "interpreter/output_stream.h"
#include "interpreter/path_resolution.h"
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

  // A message on the screen, the text of `detail` behind it; the command
  // has not done all its work.
  void Report(Message message, View detail = {});
  bool failed() const { return failed_; }

  // Where relative names start.
  CurrentDirectory& currentDirectory() { return currentDirectory_; }

  // From now on the output goes to `handle`, which the session closes.
  void RedirectOutput(host::Handle handle);

  // Writes the output and closes the redirection, then writes the messages,
  // the one for output that could not be written last. Returns the exit
  // status: 0 when the command did its work.
  int Finish();

 private:
  OutputStream out_;
  OutputStream screen_;
  CurrentDirectory currentDirectory_;
  host::Handle redirection_;
  bool failed_ = false;
};

// Opens the redirection's file and sends the session's output there. A
// target that exists is found case-insensitively and must be a writable
// regular file (a read-only one is refused even for root) with no other
// name, and not a link; a missing one is created with the spelling given.
// False, with the reason reported, when it cannot be opened.
bool OpenRedirection(const Redirection& redirection, Session& session);

}  // namespace tallycmd
