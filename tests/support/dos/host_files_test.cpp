#include "support/dos/host_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/dos/dos_error.h"
#include "tests/tools/test_tools.h"

namespace dos {
namespace {

using test_tools::TempDir;

// The DOS code of the DosError `action` threw, or -1 when it threw none.
int CodeThrownBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const DosError& error) {
    return error.failure.code;
  }
  return -1;
}

TEST(HostFiles, WritingAFileWithoutTheOwnersWriteBitIsDeniedAlsoForRoot) {
  TempDir dir;
  const std::string path = dir / "locked";
  test_tools::WriteFile(path, "keep");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(CodeThrownBy([&] { OpenExisting(path, Access::kReadWrite); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { OpenExisting(path, Access::kWriteOnly); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { RemoveFile(path); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { CheckRemovable(path); }), kAccessDenied);
  const int handle = OpenExisting(path, Access::kRead);
  char buffer[8];
  EXPECT_EQ(ReadSome(handle, buffer, sizeof buffer), 4u);
  EXPECT_TRUE(CloseFile(handle));
}

TEST(HostFiles, FailuresComeInDosCodes) {
  TempDir dir;
  test_tools::WriteFile(dir / "file", "");
  EXPECT_EQ(CodeThrownBy([&] { OpenExisting(dir / "none", Access::kRead); }), kFileNotFound);
  EXPECT_EQ(CodeThrownBy([&] { OpenExisting(dir / "file/x", Access::kRead); }), kPathNotFound);
  // A directory opens on the host, but it is no file.
  EXPECT_EQ(CodeThrownBy([&] { OpenExisting(dir.path(), Access::kRead); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { CreateNew(dir / "file"); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { RenameEntry(dir / "none", dir / "new"); }), kFileNotFound);
  EXPECT_EQ(StatusOfPath(dir / "none", true).kind, EntryKind::kMissing);
}

TEST(HostFiles, ARenameOntoAnotherFileSystemIsNotTheSameDevice) {
  TempDir here;
  TempDir there("/dev/shm");
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(here.path().c_str(), &a), 0);
  ASSERT_EQ(stat(there.path().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is not another file system here";
  test_tools::WriteFile(here / "page", "page");
  EXPECT_EQ(CodeThrownBy([&] { RenameEntry(here / "page", there / "page"); }), kNotSameDevice);
  EXPECT_TRUE(test_tools::Exists(here / "page"));
}

TEST(HostFiles, AFullDiskIsAShortWriteNotAFailure) {
  TempDir dir;
  const std::string path = dir / "full";
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{700, 700};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      const int handle = CreateNew(path);
      const std::string bytes(1000, 'b');
      const std::size_t first = WriteUntilDiskFull(handle, bytes.data(), bytes.size());
      const std::size_t second = WriteUntilDiskFull(handle, bytes.data(), bytes.size());
      _exit(first == 700 && second == 0 ? 0 : 1);
    } catch (const DosError&) {
      _exit(2);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test_tools::ReadFile(path).size(), 700u);
}

TEST(HostFiles, OwnerAndPermissionsGoOverToAnotherFile) {
  TempDir dir;
  const std::string path = dir / "page";
  test_tools::WriteFile(path, "");
  const int handle = OpenExisting(path, Access::kRead);
  SetPermissions(handle, 0604);
  EXPECT_TRUE(SetOwner(handle, geteuid() == 0 ? 4321 : geteuid(), getegid()));
  EXPECT_TRUE(CloseFile(handle));
  const FileStatus status = StatusOfPath(path, true);
  EXPECT_EQ(status.permissions, 0604u);
  if (geteuid() == 0) {
    EXPECT_EQ(status.owner, 4321u);
  }
}

}  // namespace
}  // namespace dos
