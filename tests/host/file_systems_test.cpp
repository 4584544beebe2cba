// The room a file has to grow, against real limits: a file size limit in a
// forked child, the file system's free space, a handle that is no file.

#include "host/file_systems.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/posix.h"
#include "tests/tools/test_tools.h"

namespace {

using test_tools::TempDir;

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) return 0;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// Under a file size limit the room is what the limit leaves from the
// handle's position, to the byte, and none at or past the limit.
TEST(WriteRoom, AFileSizeLimitLeavesRoomFromThePosition) {
  TempDir dir;
  const std::string path = dir / "file";
  if (FreeBytes(dir.path()) < (64u << 20)) GTEST_SKIP() << "the file system is nearly full";
  constexpr rlim_t kLimit = 100000;
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    const int handle = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (host::RoomToGrow(host::HandleOf(handle)) != kLimit) _exit(1);
    const std::string bytes(1234, 'x');
    if (write(handle, bytes.data(), bytes.size()) != 1234) _exit(2);
    if (host::RoomToGrow(host::HandleOf(handle)) != kLimit - 1234) _exit(3);
    lseek(handle, kLimit - 1, SEEK_SET);
    if (host::RoomToGrow(host::HandleOf(handle)) != 1) _exit(4);
    lseek(handle, kLimit, SEEK_SET);
    if (host::RoomToGrow(host::HandleOf(handle)) != 0) _exit(5);
    lseek(handle, kLimit + 7, SEEK_SET);
    if (host::RoomToGrow(host::HandleOf(handle)) != 0) _exit(6);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
}

// Without a limit the file system's free space bounds the room, less a
// margin: never more than is free.
TEST(WriteRoom, FreeSpaceBoundsTheRoom) {
  TempDir dir;
  const int handle = open((dir / "file").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(handle, 0);
  const std::uint64_t room = host::RoomToGrow(host::HandleOf(handle));
  const std::uint64_t free = FreeBytes(dir.path());
  close(handle);
  EXPECT_LE(room, free);
  if (free > (64u << 20)) {
    EXPECT_GT(room, free / 2);
  }
}

TEST(WriteRoom, AHandleThatIsNoFileHasNoRoom) {
  EXPECT_EQ(host::RoomToGrow(host::kNoHandle), 0u);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(host::RoomToGrow(host::HandleOf(ends[1])), 0u) << "a pipe has no position";
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
