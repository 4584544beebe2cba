// Writes its own command tail, as the program would take it, to standard
// output: for the tests of the command tail's Windows twin. With
// TALLYUP_PROBE_WORDS set to a number N it writes its words instead, each
// followed by "|", then its tail after the first N words.

#include <windows.h>

#include <cstdlib>

#include "dos/command_line.h"

int main(int argc, char* argv[]) {
  std::string text;
  if (const char* skip = std::getenv("TALLYUP_PROBE_WORDS")) {
    for (const std::string& word : dos::CommandWords(argc, argv)) text += word + "|";
    text += dos::CommandTail(argc, argv, static_cast<std::size_t>(std::atoi(skip)));
  } else {
    text = dos::CommandTail(argc, argv);
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  return 0;
}
