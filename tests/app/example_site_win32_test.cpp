// The smoke run of the Windows build: tallyup.exe on a copy of the example
// site, its commands run by tallycmd.exe and by the system's own
// interpreter, writes the page the Linux program writes.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace {

using windows_tools::ScratchDirectory;

// The example site, copied whole.
void CopySite(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopySite(from + L"\\" + name, to + L"\\" + name);
    } else {
      ASSERT_TRUE(CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), TRUE));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// What the Linux program makes of the example page: its list and total
// between the markers, every other line as it was.
std::string ExpectedPage(const std::string& page) {
  const std::string start = "<!--#LIST -->\r\n";
  const std::string end = "<!--#ENDLIST -->";
  const size_t head = page.find(start) + start.size();
  return page.substr(0, head) +
         "<LI>Utilities: 6 files</LI>\r\n<LI>Games: 4 archives</LI>\r\n"
         "<P>All files on line: 10 </P>\r\n" +
         page.substr(page.find(end));
}

class ExampleSite : public testing::TestWithParam<const char*> {};

TEST_P(ExampleSite, GetsThePageTheLinuxProgramWrites) {
  ScratchDirectory dir;
  const std::string site = dir / "site";
  CopySite(host::WideFromUtf8(TALLYUP_EXAMPLE_SITE), host::WideFromUtf8(site));
  const std::string page = windows_tools::ReadFile(site + "\\index.htm");

  std::string interpreter = GetParam();
  if (interpreter == "tallycmd.exe") interpreter = windows_tools::BuiltProgram(interpreter);
  wchar_t saved[MAX_PATH];
  const DWORD had = GetEnvironmentVariableW(L"COMSPEC", saved, MAX_PATH);
  if (!interpreter.empty())
    SetEnvironmentVariableW(L"COMSPEC", host::WideFromUtf8(interpreter).c_str());
  std::string command(1, '"');
  command += windows_tools::BuiltProgram("tallyup.exe");
  command += "\" index";
  const windows_tools::Ran ran = windows_tools::Run(command, site);
  SetEnvironmentVariableW(L"COMSPEC", had > 0 && had < MAX_PATH ? saved : nullptr);

  EXPECT_EQ(ran.status, 0u) << ran.output;
  EXPECT_NE(ran.output.find("FINISHED!"), std::string::npos) << ran.output;
  EXPECT_EQ(windows_tools::ReadFile(site + "\\index.htm"), ExpectedPage(page));
  EXPECT_FALSE(windows_tools::Exists(site + "\\tallyup.aaa"));
}

// The system's interpreter as wine's registry names it, and the companion.
INSTANTIATE_TEST_SUITE_P(EitherInterpreter, ExampleSite, testing::Values("", "tallycmd.exe"));

}  // namespace
