// tallycmd: the small command interpreter that TALLYUP runs its commands
// through, as "tallycmd /C command".

#include "host/files.h"
#include "interpreter/interpreter.h"
#include "interpreter/output_stream.h"

// Nothing is set up before the command: a closed standard handle and a file
// size limit are taken care of where a handle is opened or written
// (host/files_posix.cpp), so that a command that opens and writes nothing costs
// no more than the start itself.
int main(int argc, char* argv[]) {
  tallycmd::Text command;
  if (!tallycmd::CommandOfArguments(argc, argv, command)) {
    tallycmd::OutputStream screen(host::StandardStream::kError);
    screen.Line(tallycmd::UsageText());
    // A screen that is gone leaves nowhere to tell it.
    screen.Flush();
    return 1;
  }
  return tallycmd::RunCommandLine(command);
}
