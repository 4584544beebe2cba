// The program's own names on Windows: the rules as everywhere, on the
// host's drives, each name found by the host whatever its case.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dos/names.h"
#include "host/names.h"
#include "host/win32.h"
#include "support/errors/raise.h"
#include "support/files/file_names.h"
#include "tests/tools/windows_tools_win32.h"

namespace files {
namespace {

using windows_tools::ScratchDirectory;

// Runs in `directory` as the working directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory) {
    GetCurrentDirectoryW(MAX_PATH, saved_);
    EXPECT_TRUE(SetCurrentDirectoryW(host::WideFromUtf8(directory).c_str())) << directory;
  }
  ~InDirectory() { SetCurrentDirectoryW(saved_); }

 private:
  wchar_t saved_[MAX_PATH];
};

int RaisedBy(std::string_view name) {
  try {
    MakeFullName(name);
  } catch (const errors::RaisedError& error) {
    return error.number;
  }
  return 0;
}

TEST(MakeFullName, NamesOnTheHostsDrives) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "Index.Htm", "page");
  windows_tools::MakeDirectory(dir / "Files");
  const InDirectory inside(dir.path());
  const std::string upper = host::FoldedCopy(dir.path());

  const ResolvedName page = MakeFullName("index.htm");
  EXPECT_EQ(page.fullName, upper + "\\INDEX.HTM");
  EXPECT_TRUE(page.found);
  EXPECT_EQ(page.hostPath, "Index.Htm") << "the host's spelling";

  const ResolvedName made = MakeFullName("files\\tallyup.aaa");
  EXPECT_TRUE(made.directoryFound);
  EXPECT_FALSE(made.found);
  EXPECT_EQ(made.hostPath, "Files\\tallyup.aaa") << "the program's spelling for a new file";

  // From the root of the current drive, in the drive's own spelling.
  const ResolvedName rooted = MakeFullName(dir.path().substr(2) + "\\INDEX.HTM");
  EXPECT_TRUE(rooted.found);
  EXPECT_EQ(rooted.fullName, upper + "\\INDEX.HTM");
  EXPECT_TRUE(host::EqualFolded(rooted.hostPath, dir / "Index.Htm")) << rooted.hostPath;

  const char free = windows_tools::FreeDrive();
  ASSERT_NE(free, 0);
  EXPECT_EQ(RaisedBy(std::string(1, free) + ":INDEX.HTM"), errors::kDeviceUnavailable);
  EXPECT_EQ(RaisedBy(std::string(1, free) + ":\\INDEX.HTM"), errors::kDeviceUnavailable);
  EXPECT_EQ(RaisedBy("a+b.htm"), errors::kBadFileName);
}

TEST(MakeFullName, ANameOnAnotherDriveStartsAtThatDrivesCurrentDirectory) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "Index.Htm", "page");
  const char drive = host::FoldCase(dir.path()[0]);
  wchar_t root[] = L"?:\\";
  // A drive other than the one the page is on, to be current meanwhile.
  for (char letter = 'Z'; letter >= 'C'; --letter) {
    if (letter != drive && host::DriveExists(letter)) root[0] = static_cast<wchar_t>(letter);
  }
  if (root[0] == L'?') GTEST_SKIP() << "the host has one drive";
  const InDirectory elsewhere(host::Utf8FromWide(root));
  const wchar_t variable[] = {L'=', static_cast<wchar_t>(drive), L':', L'\0'};
  ASSERT_TRUE(SetEnvironmentVariableW(variable, host::WideFromUtf8(dir.path()).c_str()));
  const ResolvedName page = MakeFullName(std::string(1, drive) + ":index.htm");
  SetEnvironmentVariableW(variable, nullptr);
  EXPECT_TRUE(page.found);
  EXPECT_EQ(page.fullName, std::string(host::FoldedCopy(dir.path())) + "\\INDEX.HTM");
  EXPECT_TRUE(host::EqualFolded(page.hostPath, dir / "Index.Htm")) << page.hostPath;
}

}  // namespace
}  // namespace files
