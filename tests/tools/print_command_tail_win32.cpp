// Writes its own command tail, as the program would take it, to standard
// output: for the tests of the command tail's Windows twin.

#include <windows.h>

#include "support/dos/command_tail.h"

int main(int argc, char* argv[]) {
  const std::string tail = dos::CommandTail(argc, argv);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), tail.data(), static_cast<DWORD>(tail.size()), &written,
            nullptr);
  return 0;
}
