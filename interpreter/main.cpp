// tallycmd: the small command interpreter that TALLYUP runs its commands
// through, as "tallycmd /C command".

#include <optional>
#include <string>

#include "interpreter/interpreter.h"
#include "interpreter/output_stream.h"
#include "support/dos/interpreter/interpreter_files.h"

int main(int argc, char* argv[]) {
  dos::IgnoreFileSizeSignal();
  const std::optional<std::string> command = tallycmd::CommandOfArguments(argc, argv);
  if (!command) {
    tallycmd::OutputStream screen(2);
    screen.Line(tallycmd::UsageText());
    try {
      screen.Flush();
    } catch (...) {
      // Nowhere left to tell it.
    }
    return 1;
  }
  return tallycmd::RunCommandLine(*command);
}
