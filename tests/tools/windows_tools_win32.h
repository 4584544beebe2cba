#pragma once

// Helpers for the Windows build's tests under wine: scratch directories,
// files with attributes, and programs run with their output captured.

#include <windows.h>

#include <string>
#include <string_view>

namespace windows_tools {

// A fresh directory under the temporary directory, removed with all it
// holds, read-only and hidden entries too.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }  // UTF-8, no closing separator
  std::string operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes,
               DWORD attributes = FILE_ATTRIBUTE_NORMAL);
std::string ReadFile(const std::string& path);
void MakeDirectory(const std::string& path, DWORD attributes = 0);
bool Exists(const std::string& path);

struct Ran {
  DWORD status = 0;
  std::string output;  // standard output and standard error
};

// Runs `commandLine` in `directory` with the process's environment, and
// waits at most a minute for it.
Ran Run(const std::string& commandLine, const std::string& directory);

// A letter that names no drive of the host's; 0 when every one does.
char FreeDrive();

// The path of a program built beside the test.
std::string BuiltProgram(std::string_view name);

}  // namespace windows_tools
