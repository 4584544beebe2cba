// Files, directories and the entry record on Windows, on real files under
// wine: the opens refuse and allow what the POSIX twins do.

#include <gtest/gtest.h>
#include <windows.h>

#include "dos/failures.h"
#include "host/files.h"
#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace host {
namespace {

using dos::Failure;
using dos::FailureOf;
using dos::kAccessDenied;
using dos::kFileNotFound;
using dos::kPathNotFound;

using windows_tools::ScratchDirectory;

// 0 for a file that opened.
int CodeOf(const Opened& opened) {
  if (!opened.handle.open()) return FailureOf(opened.error).code;
  CloseHandle(opened.handle);
  return 0;
}

Opened Open(const std::string& path, Access access, Creation creation = Creation::kExistingOnly) {
  return OpenFile(kWorkingDirectory, path.c_str(), OpenRequest{access, creation});
}

TEST(OpenFile, RefusesWhatDosWouldRefuse) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "page.htm", "page");
  windows_tools::WriteFile(dir / "locked.htm", "locked", FILE_ATTRIBUTE_READONLY);
  windows_tools::MakeDirectory(dir / "sub");
  const struct {
    std::string path;
    Access access;
    Creation creation;
    int code;  // 0: opened
    const char* why;
  } cases[] = {
      {.path = dir / "page.htm",
       .access = Access::kReadWrite,
       .creation = Creation::kExistingOnly,
       .code = 0,
       .why = "a file"},
      {.path = dir / "PAGE.HTM",
       .access = Access::kRead,
       .creation = Creation::kExistingOnly,
       .code = 0,
       .why = "whatever its case"},
      {.path = dir / "locked.htm",
       .access = Access::kRead,
       .creation = Creation::kExistingOnly,
       .code = 0,
       .why = "read-only, read"},
      {.path = dir / "locked.htm",
       .access = Access::kReadWrite,
       .creation = Creation::kExistingOnly,
       .code = kAccessDenied,
       .why = "read-only, written"},
      {.path = dir / "sub",
       .access = Access::kRead,
       .creation = Creation::kExistingOnly,
       .code = kAccessDenied,
       .why = "a directory"},
      {.path = dir / "missing",
       .access = Access::kRead,
       .creation = Creation::kExistingOnly,
       .code = kFileNotFound,
       .why = "missing"},
      {.path = dir / "none\\x",
       .access = Access::kRead,
       .creation = Creation::kExistingOnly,
       .code = kPathNotFound,
       .why = "a missing directory"},
      {.path = dir / "page.htm",
       .access = Access::kReadWrite,
       .creation = Creation::kNewOnly,
       .code = kAccessDenied,
       .why = "taken"},
      {.path = dir / "NUL",
       .access = Access::kWriteOnly,
       .creation = Creation::kExistingOnly,
       .code = 0,
       .why = "a device"},
      {.path = dir / "page.htm:stream",
       .access = Access::kWriteOnly,
       .creation = Creation::kExistingOrNew,
       .code = kPathNotFound,
       .why = "a file's stream is no file of its own"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CodeOf(Open(c.path, c.access, c.creation)), c.code) << c.why;

  const Opened taken = Open(dir / "page.htm", Access::kReadWrite, Creation::kNewOnly);
  EXPECT_TRUE(FailureOf(taken.error).fileExists);
}

TEST(OpenFile, TellsWhatItOpened) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "page.htm", "12345");
  const Opened page = Open(dir / "page.htm", Access::kRead);
  ASSERT_TRUE(page.handle.open());
  EXPECT_EQ(page.status.kind, EntryKind::kFile);
  EXPECT_EQ(page.status.size, 5u);
  EXPECT_EQ(page.status.links, 1u);
  EntryStatus byName;
  ASSERT_FALSE(
      StatusAt(kWorkingDirectory, (dir / "page.htm").c_str(), Links::kFollowed, byName).failed());
  EXPECT_EQ(byName.identity, page.status.identity);
  EXPECT_EQ(byName.modified, page.status.modified);
  EXPECT_NE(page.status.modified.seconds, 0);
  CloseHandle(page.handle);

  const Opened device = Open(dir / "NUL", Access::kWriteOnly);
  EXPECT_EQ(device.status.kind, EntryKind::kDevice);
  CloseHandle(device.handle);
}

TEST(OpenFile, RefusesASecondNameAndEmptiesOnlyAfterTheChecks) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "spit.dog", "old");
  ASSERT_TRUE(CreateHardLinkW(WideFromUtf8(dir / "other.txt").c_str(),
                              WideFromUtf8(dir / "spit.dog").c_str(), nullptr));
  OpenRequest request{Access::kWriteOnly, Creation::kExistingOrNew};
  request.refuseHardLinked = true;
  request.emptied = true;
  EXPECT_EQ(CodeOf(OpenFile(kWorkingDirectory, (dir / "spit.dog").c_str(), request)),
            kAccessDenied);
  EXPECT_EQ(windows_tools::ReadFile(dir / "other.txt"), "old");

  ASSERT_TRUE(DeleteFileW(WideFromUtf8(dir / "other.txt").c_str()));
  const Opened emptied = OpenFile(kWorkingDirectory, (dir / "spit.dog").c_str(), request);
  ASSERT_TRUE(emptied.handle.open());
  EXPECT_EQ(emptied.status.size, 0u);
  EXPECT_EQ(WriteEveryByte(emptied.handle, "new", 3).stored, 3u);
  CloseHandle(emptied.handle);
  EXPECT_EQ(windows_tools::ReadFile(dir / "spit.dog"), "new");
}

TEST(OpenFile, AppendsAtTheEndWhereverThePositionIs) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "spit.dog", "one\r\n");
  OpenRequest request{Access::kWriteOnly, Creation::kExistingOrNew};
  request.appendOnly = true;
  const Opened opened = OpenFile(kWorkingDirectory, (dir / "spit.dog").c_str(), request);
  ASSERT_TRUE(opened.handle.open());
  ASSERT_FALSE(SeekTo(opened.handle, 0).failed());
  EXPECT_FALSE(WriteEveryByte(opened.handle, "two\r\n", 5).error.failed());
  EXPECT_FALSE(SyncHandle(opened.handle).failed());
  EXPECT_FALSE(CloseHandle(opened.handle).failed());
  EXPECT_EQ(windows_tools::ReadFile(dir / "spit.dog"), "one\r\ntwo\r\n");
}

TEST(OpenFile, AnotherProcessesFileHeldWithoutSharingIsASharingViolation) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "index.htm", "page");
  const HANDLE held = CreateFileW(WideFromUtf8(dir / "index.htm").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Failure refused = FailureOf(Open(dir / "index.htm", Access::kRead).error);
  EXPECT_EQ(refused.code, kAccessDenied);
  EXPECT_TRUE(refused.sharingOrLock);
  // Its status is read all the same.
  EntryStatus status;
  EXPECT_FALSE(
      StatusAt(kWorkingDirectory, (dir / "index.htm").c_str(), Links::kFollowed, status).failed());
  EXPECT_EQ(status.size, 4u);
  ::CloseHandle(held);
}

TEST(OpenDirectory, HoldsTheDirectoryItselfAndNamesRelativeToIt) {
  ScratchDirectory dir;
  windows_tools::MakeDirectory(dir / "site");
  windows_tools::WriteFile(dir / "site\\index.htm", "page");
  windows_tools::WriteFile(dir / "file", "");
  const Opened site =
      OpenDirectory(kWorkingDirectory, (dir / "site").c_str(), DirectoryUse::kNaming);
  ASSERT_TRUE(site.handle.open());
  EntryStatus status;
  ASSERT_FALSE(StatusAt(site.handle, "index.htm", Links::kFollowed, status).failed());
  EXPECT_EQ(status.size, 4u);
  ASSERT_FALSE(StatusAt(site.handle, ".", Links::kFollowed, status).failed());
  EXPECT_EQ(status.kind, EntryKind::kDirectory);
  // A held directory keeps its name: nobody renames it from under the run.
  EXPECT_FALSE(MoveFileW(WideFromUtf8(dir / "site").c_str(), WideFromUtf8(dir / "moved").c_str()));
  ASSERT_FALSE(RenameEntry(site.handle, "index.htm", site.handle, "renamed.htm").failed());
  EXPECT_EQ(windows_tools::ReadFile(dir / "site\\renamed.htm"), "page");
  EXPECT_FALSE(RemoveEntry(site.handle, "renamed.htm").failed());
  CloseHandle(site.handle);

  EXPECT_EQ(
      CodeOf(OpenDirectory(kWorkingDirectory, (dir / "file").c_str(), DirectoryUse::kReading)),
      kPathNotFound);
  EXPECT_EQ(
      CodeOf(OpenDirectory(kWorkingDirectory, (dir / "missing").c_str(), DirectoryUse::kReading)),
      kFileNotFound);
}

TEST(RenameEntry, ReplacesTheTargetInOneStep) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "index.htm", "old");
  windows_tools::WriteFile(dir / "tallyup.aaa", "new");
  ASSERT_FALSE(RenameEntry(kWorkingDirectory, (dir / "tallyup.aaa").c_str(), kWorkingDirectory,
                           (dir / "index.htm").c_str())
                   .failed());
  EXPECT_EQ(windows_tools::ReadFile(dir / "index.htm"), "new");
  windows_tools::WriteFile(dir / "locked.htm", "locked", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FailureOf(RemoveEntry(kWorkingDirectory, (dir / "locked.htm").c_str())).code,
            kAccessDenied);
}

}  // namespace
}  // namespace host
