// tallycmd.exe beside the system's own interpreter: on a table of names
// with the host's attributes, "dir /b" lists the same entries through
// either, so that both give a directory the same count.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace {

using windows_tools::ScratchDirectory;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> Listed(const std::string& interpreter, const std::string& command,
                                const std::string& directory) {
  const windows_tools::Ran ran = windows_tools::Run(interpreter + " /c " + command, directory);
  std::vector<std::string> lines = Lines(ran.output);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string Tallycmd() {
  std::string quoted(1, '"');
  quoted += windows_tools::BuiltProgram("tallycmd.exe");
  quoted += '"';
  return quoted;
}

std::string SystemInterpreter() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"ComSpec", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "C:\\windows\\system32\\cmd.exe";
  return std::string(path, path + n);
}

TEST(Tallycmd, ListsWhatTheSystemsInterpreterListsOnATableOfNames) {
  ScratchDirectory dir;
  const std::string site = dir / "files";
  windows_tools::MakeDirectory(site);
  const struct {
    const char* name;
    DWORD attributes;
    bool directory;
    bool listed;  // by "dir /b" without /A
  } names[] = {
      {.name = "plain.zip",
       .attributes = FILE_ATTRIBUTE_NORMAL,
       .directory = false,
       .listed = true},
      {.name = "Mixed Case.TXT",
       .attributes = FILE_ATTRIBUTE_NORMAL,
       .directory = false,
       .listed = true},
      {.name = "long name with blanks.html",
       .attributes = FILE_ATTRIBUTE_NORMAL,
       .directory = false,
       .listed = true},
      {.name = "readonly.txt",
       .attributes = FILE_ATTRIBUTE_READONLY,
       .directory = false,
       .listed = true},
      {.name = "archived.txt",
       .attributes = FILE_ATTRIBUTE_ARCHIVE,
       .directory = false,
       .listed = true},
      // A dot hides nothing on Windows; wine gives such a name the hidden
      // attribute, and then both interpreters leave it out.
      {.name = ".htaccess",
       .attributes = FILE_ATTRIBUTE_NORMAL,
       .directory = false,
       .listed = true},
      {.name = "hidden.txt",
       .attributes = FILE_ATTRIBUTE_HIDDEN,
       .directory = false,
       .listed = false},
      {.name = "system.txt",
       .attributes = FILE_ATTRIBUTE_SYSTEM,
       .directory = false,
       .listed = false},
      {.name = "both.txt",
       .attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       .directory = false,
       .listed = false},
      {.name = "sub", .attributes = 0, .directory = true, .listed = true},
      {.name = "hidden dir",
       .attributes = FILE_ATTRIBUTE_HIDDEN,
       .directory = true,
       .listed = false},
      {.name = "caf\xc3\xa9.txt",
       .attributes = FILE_ATTRIBUTE_NORMAL,
       .directory = false,
       .listed = true},
  };
  std::vector<std::string> expected;
  for (const auto& n : names) {
    const std::string path = site + "\\" + n.name;
    if (n.directory) {
      windows_tools::MakeDirectory(path, n.attributes);
    } else {
      windows_tools::WriteFile(path, "x", n.attributes);
    }
    const bool hidden =
        GetFileAttributesW(host::WideFromUtf8(path).c_str()) & FILE_ATTRIBUTE_HIDDEN;
    if (n.listed && !hidden) expected.push_back(n.name);
  }
  std::sort(expected.begin(), expected.end());
  // ASCII names, the ones whose bytes the system's interpreter writes in
  // UTF-8 too whatever its console's code page.
  std::vector<std::string> ascii;
  for (const std::string& name : expected) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return c > 0; })) ascii.push_back(name);
  }
  EXPECT_EQ(Listed(Tallycmd(), "dir /b files", dir.path()), expected);
  std::vector<std::string> system = Listed(SystemInterpreter(), "dir /b files", dir.path());
  std::erase_if(system, [](const std::string& line) {
    return !std::all_of(line.begin(), line.end(), [](char c) { return c > 0; });
  });
  EXPECT_EQ(system, ascii);
  EXPECT_EQ(Listed(SystemInterpreter(), "dir /b files", dir.path()).size(), expected.size());
}

TEST(Tallycmd, TakesItsCommandLineAsTyped) {
  ScratchDirectory dir;
  const windows_tools::Ran ran =
      windows_tools::Run(Tallycmd() + " /C echo  two  blanks \"and quotes\"", dir.path());
  // ECHO writes what follows its one separator, as the system's does.
  EXPECT_EQ(ran.output, " two  blanks \"and quotes\"\r\n");
  EXPECT_EQ(ran.status, 0u);
  // A list file's path with the system interpreter's syntax in it does
  // nothing here but fail to name a directory.
  const windows_tools::Ran injected = windows_tools::Run(
      Tallycmd() + " /C dir /b files & echo INJECTED >marker.txt & rem >>spit.dog", dir.path());
  EXPECT_NE(injected.status, 0u);
  EXPECT_FALSE(windows_tools::Exists(dir / "marker.txt"));
  EXPECT_FALSE(windows_tools::Exists(dir / "spit.dog"));
}

}  // namespace
