// tallycmd: the small command interpreter that TALLYUP runs its commands
// through, as "tallycmd /C command".

#include "interpreter/interpreter.h"
#include "interpreter/output_stream.h"
#include "support/dos/common/file_handles.h"

int main(int argc, char* argv[]) {
  host::MakeStandardHandlesSafe();
  host::TakeFileSizeLimitAsFullDisk();
  tallycmd::Text command;
  if (!tallycmd::CommandOfArguments(argc, argv, command)) {
    tallycmd::OutputStream screen(host::StandardHandle(host::StandardStream::kError));
    screen.Line(tallycmd::UsageText());
    // A screen that is gone leaves nowhere to tell it.
    screen.Flush();
    return 1;
  }
  return tallycmd::RunCommandLine(command);
}
