// Runs a program in a directory as a shell would, and outlives it:
//
//   run_in.exe DIRECTORY PROGRAM [ARGUMENT...]
//
// The directory is named by its short form where it is longer than a new
// process's current directory may be (Windows starts no process in a
// longer one). A Ctrl+C ends the program, not this; afterwards it says the
// console's output code page before and after the program ran ("code page
// before: 437", "code page after: 437"), and its exit status is the
// program's. Test use only.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI Outlive(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// A word of a command line, quoted where it holds a blank.
std::wstring Word(const wchar_t* text) {
  const std::wstring word = text;
  return word.find_first_of(L" \t") == std::wstring::npos ? word : L"\"" + word + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring directory = argv[1];
  if (directory.size() >= MAX_PATH - 1) {
    wchar_t shortForm[MAX_PATH];
    const DWORD n = GetShortPathNameW(directory.c_str(), shortForm, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 3;
    directory.assign(shortForm, n);
  }
  std::wstring line = Word(argv[2]);
  for (int i = 3; i < argc; ++i) line += L" " + Word(argv[i]);
  SetConsoleCtrlHandler(Outlive, TRUE);
  const UINT before = GetConsoleOutputCP();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(),
                      &startup, &child)) {
    return 4;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  std::printf("\ncode page before: %u\ncode page after: %u\n", before, GetConsoleOutputCP());
  return static_cast<int>(status);
}
