// Holds the file it is given open for reading, sharing it as the second
// argument says (none, read, read-write, read-delete or all; none when it
// is left out), until its standard input ends, so that a test can run
// another program into a file that a reader holds. It says "held" once it
// has the file. Test use only.

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const struct {
    const char* name;
    DWORD share;
  } modes[] = {{"none", 0},
               {"read", FILE_SHARE_READ},
               {"read-write", FILE_SHARE_READ | FILE_SHARE_WRITE},
               {"read-delete", FILE_SHARE_READ | FILE_SHARE_DELETE},
               {"all", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}};
  DWORD share = 0;
  if (argc == 3) {
    bool known = false;
    for (const auto& mode : modes) {
      if (std::strcmp(argv[2], mode.name) == 0) {
        share = mode.share;
        known = true;
      }
    }
    if (!known) return 2;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD count = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &count, nullptr);
  char byte;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
  }
  CloseHandle(file);
  return 0;
}
