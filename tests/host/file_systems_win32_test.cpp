// The page's security descriptor and attributes go over to the new page.

#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <sddl.h>

#include <string>

#include "host/file_systems.h"
#include "host/files.h"
#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace host {
namespace {

using windows_tools::ScratchDirectory;

// The file's owner, group and access list, in the host's own notation.
std::string SecurityText(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  const std::wstring wide = host::WideFromUtf8(path);
  DWORD needed = 0;
  GetFileSecurityW(wide.c_str(), parts, nullptr, 0, &needed);
  std::string bytes(needed, '\0');
  if (!GetFileSecurityW(wide.c_str(), parts, bytes.data(), needed, &needed)) return "?";
  descriptor = bytes.data();
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts,
                                                            &text, nullptr)) {
    return "?";
  }
  const std::string result = host::Utf8FromWide(text);
  LocalFree(text);
  return result;
}

host::Handle OpenRead(const std::string& path) {
  const host::Opened opened =
      host::OpenFile(host::kWorkingDirectory, path.c_str(), host::OpenRequest{});
  EXPECT_TRUE(opened.handle.open()) << path;
  return opened.handle;
}

TEST(CarryAttributes, TheNewPageTakesThePagesDescriptorAndAttributes) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "index.htm", "old", FILE_ATTRIBUTE_HIDDEN);
  windows_tools::WriteFile(dir / "tallyup.aaa", "new");
  // An access list of the page's own, protected from the directory's.
  PSECURITY_DESCRIPTOR page = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1, &page, nullptr));
  ASSERT_TRUE(SetFileSecurityW(host::WideFromUtf8(dir / "index.htm").c_str(),
                               DACL_SECURITY_INFORMATION, page));
  LocalFree(page);
  ASSERT_NE(SecurityText(dir / "index.htm"), SecurityText(dir / "tallyup.aaa"));

  const host::Handle from = OpenRead(dir / "index.htm");
  const host::Handle to = OpenRead(dir / "tallyup.aaa");
  bool carried = false;
  EXPECT_FALSE(CarryAttributes(from, to, carried).failed());
  EXPECT_TRUE(carried);
  host::CloseHandle(from);
  host::CloseHandle(to);
  EXPECT_EQ(SecurityText(dir / "tallyup.aaa"), SecurityText(dir / "index.htm"));
  EXPECT_TRUE(GetFileAttributesW(host::WideFromUtf8(dir / "tallyup.aaa").c_str()) &
              FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace
}  // namespace host
