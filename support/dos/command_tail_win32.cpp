#include "support/dos/command_tail.h"
#include "support/dos/common/command_line.h"

namespace dos {

// Windows hands a program its command line as one text, the way DOS does:
// it is taken as it stands, not re-joined from the C library's arguments,
// so that quotes and runs of blanks stay where they were typed.
std::string CommandTail(int, const char* const[]) {
  lean::Text typed;
  host::CommandLineAsTyped(typed);
  std::string tail(typed);
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

}  // namespace dos
