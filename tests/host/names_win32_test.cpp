// Drives and paths on Windows: the host's drives, each with a current
// directory of its own, and its paths taken apart and joined as it does.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dos/names.h"
#include "host/names.h"
#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace host {
namespace {

using dos::DosFormOf;
using dos::LongPath;
using dos::ParseLongPath;

std::vector<std::string> Texts(const Components& components) {
  return std::vector<std::string>(components.begin(), components.end());
}

TEST(HostPaths, JoinAndTakeApartAsWindowsDoes) {
  EXPECT_EQ(std::string(JoinHostPath("C:\\site", "index.htm")), "C:\\site\\index.htm");
  EXPECT_EQ(std::string(JoinHostPath("C:\\", "site")), "C:\\site");
  EXPECT_EQ(std::string(JoinHostPath(".", "x")), "x");
  EXPECT_EQ(std::string(JoinHostPath("", "x")), "x");
  const struct {
    const char* path;
    const char* parent;
    const char* last;
  } cases[] = {
      {.path = "C:\\site\\index.htm", .parent = "C:\\site", .last = "index.htm"},
      {.path = "C:\\site", .parent = "C:\\", .last = "site"},
      {.path = "C:/site/files", .parent = "C:/site", .last = "files"},
      {.path = "\\site", .parent = "\\", .last = "site"},
      {.path = "index.htm", .parent = ".", .last = "index.htm"},
      {.path = "..\\www\\index.htm", .parent = "..\\www", .last = "index.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(ParentOfHostPath(c.path)), c.parent) << c.path;
    EXPECT_EQ(std::string(LastComponentOfHostPath(c.path)), c.last) << c.path;
  }
  EXPECT_EQ(std::string(RootPath('c')), "C:\\");
  EXPECT_EQ(std::string(HostPathOf('D', Components(std::vector<std::string>{"a", "b c"}))),
            "D:\\a\\b c");
  EXPECT_EQ(std::string(DosFormOf("C:\\site\\a,b")), "C:\\site\\a_b");
  EXPECT_EQ(std::string(DosFormOf("C:\\")), "C:\\");
}

TEST(HostPaths, TheDrivesAreTheHosts) {
  wchar_t current[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 2u);
  ASSERT_EQ(current[1], L':');
  EXPECT_EQ(CurrentDrive(), FoldCase(static_cast<char>(current[0])));
  EXPECT_TRUE(DriveExists(CurrentDrive()));
  EXPECT_TRUE(DriveExists('c'));
  const char free = windows_tools::FreeDrive();
  ASSERT_NE(free, 0);
  EXPECT_FALSE(DriveExists(free));
  EXPECT_FALSE(DriveExists('1'));
  EXPECT_TRUE(ParseLongPath(std::string(1, free) + ":\\x", {}).otherDrive);
  EXPECT_FALSE(ParseLongPath("c:\\x", {}).otherDrive);
}

TEST(HostPaths, EachDriveHasACurrentDirectoryOfItsOwn) {
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows\\system32"));
  Components components;
  ASSERT_FALSE(ReadCurrentDirectory('C', components).failed());
  EXPECT_EQ(Texts(components), (std::vector<std::string>{"windows", "system32"}));
  lean::Text path;
  ASSERT_FALSE(ReadCurrentDirectory(path).failed());
  EXPECT_TRUE(EqualFolded(path, "C:\\windows\\system32")) << std::string(path);

  // Another drive's, as the host keeps it for a drive that is not current.
  ASSERT_TRUE(SetCurrentDirectoryW(saved));
  if (CurrentDrive() != 'C') {
    ASSERT_TRUE(SetEnvironmentVariableW(L"=C:", L"C:\\windows"));
    ASSERT_FALSE(ReadCurrentDirectory('c', components).failed());
    EXPECT_EQ(Texts(components), (std::vector<std::string>{"windows"}));
    const LongPath relative = ParseLongPath("C:fonts", components);
    EXPECT_EQ(relative.drive, 'C');
    EXPECT_FALSE(relative.otherDrive);
    EXPECT_EQ(Texts(relative.components), (std::vector<std::string>{"windows", "fonts"}));
    SetEnvironmentVariableW(L"=C:", nullptr);
  }
  EXPECT_TRUE(ReadCurrentDirectory('1', components).failed());
}

}  // namespace
}  // namespace host
