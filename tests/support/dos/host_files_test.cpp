#include "support/dos/host_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>

#include "support/dos/common/host_errors.h"
#include "support/dos/dos_error.h"
#include "support/dos/file_attributes.h"
#include "support/dos/held_files.h"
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
  const DirectoryHandle held = OpenDirectory(dir.path());
  EXPECT_EQ(CodeThrownBy([&] { RenameBetween(held, "none", held, "new"); }), kFileNotFound);
  EXPECT_FALSE(IdentityIn(held, "none"));
  EXPECT_EQ(CodeThrownBy([&] { OpenDirectory(dir / "none"); }), kFileNotFound);
}

// A file the program makes or writes is never reached through a link.
TEST(HostFiles, LinksAreRefusedWhereTheProgramWritesItsOwnFiles) {
  TempDir dir;
  test_tools::WriteFile(dir / "target", "keep");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_EQ(CodeThrownBy([&] { CreateNew(dir / "link"); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { CreateNew(dir / "dangling"); }), kAccessDenied);
  EXPECT_FALSE(test_tools::Exists(dir / "missing"));
  EXPECT_EQ(CodeThrownBy([&] { OpenExisting(dir / "link", Access::kReadWrite, true); }),
            kAccessDenied);
  const DirectoryHandle held = OpenDirectory(dir.path());
  EXPECT_EQ(CodeThrownBy([&] { OpenFileIn(held, "link", Access::kRead); }), kAccessDenied);
  EXPECT_FALSE(IsFileIn(held, "link"));
  const int followed = OpenExisting(dir / "link", Access::kRead);
  EXPECT_TRUE(CloseFile(followed));
  EXPECT_EQ(test_tools::ReadFile(dir / "target"), "keep");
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
  EXPECT_EQ(CodeThrownBy([&] {
              RenameBetween(OpenDirectory(here.path()), "page", OpenDirectory(there.path()),
                            "page");
            }),
            kNotSameDevice);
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

TEST(HostFiles, OwnerModeAndAttributesGoOverToAnotherFile) {
  TempDir dir;
  test_tools::WriteFile(dir / "page", "");
  test_tools::WriteFile(dir / "new", "");
  ASSERT_EQ(chmod((dir / "page").c_str(), 0604), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "page").c_str(), 4321, 4322), 0);
  }
  const bool attributes = setxattr((dir / "page").c_str(), "user.kept", "yes", 3, 0) == 0;
  setxattr((dir / "new").c_str(), "user.dropped", "no", 2, 0);
  const int from = OpenExisting(dir / "page", Access::kRead);
  const int to = OpenExisting(dir / "new", Access::kRead);
  EXPECT_TRUE(CarryAttributes(from, to));
  CloseQuietly(from);
  CloseQuietly(to);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr((dir / "new").c_str(), "user.kept", value, sizeof value), 3);
    EXPECT_LT(getxattr((dir / "new").c_str(), "user.dropped", value, sizeof value), 0);
  }
}

}  // namespace
}  // namespace dos
