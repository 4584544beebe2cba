// A full disk made for real: a file size limit in a forked child, with
// SIGXFSZ ignored as the program ignores it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/errors/raise.h"
#include "tests/support/files/files_test_support.h"

namespace files_test {
namespace {

using files::Mode;

// Codes the child exits with besides an error number.
constexpr int kNoError = 0;
constexpr int kStillOpen = 200;
constexpr int kNotReopened = 201;

// Runs `body` in a child whose files may grow to `limit` bytes; gives its exit code.
int InChildWithLimit(rlim_t limit, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Line(int i) { return "line " + std::to_string(1000 + i) + std::string(40, '.'); }

std::string Lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += Line(i) + "\r\n";
  return bytes;
}

class DiskFull : public InTempDir {};

TEST_F(DiskFull, AWriteTheDiskDidNotTakeIs61AndClosesTheChannel) {
  const int code = InChildWithLimit(1024, [&] {
    files::Channels channels;
    channels.OpenChannel("tallyup.aaa", 2, Mode::kAppend);
    const int error = RaisedBy([&] {
      for (int i = 0; i < 1000; ++i) channels.WriteLine(2, Line(i));
    });
    if (error == 0) return kNoError;
    if (channels.AnyOpen()) return kStillOpen;
    // The number is free again, and CloseAll has nothing left to write.
    if (RaisedBy([&] { channels.CloseAll(); }) != 0) return kStillOpen;
    if (RaisedBy([&] { channels.OpenChannel("other.txt", 2, Mode::kAppend); }) != 0) {
      return kNotReopened;
    }
    return error;
  });
  EXPECT_EQ(code, 61);
  // Exactly the two blocks that were written in full.
  EXPECT_EQ(Read("tallyup.aaa"), Lines(1000).substr(0, 1024));
}

TEST_F(DiskFull, TheLastBlockWrittenAtTheCloseIs61) {
  // 20 lines of 51 bytes: 512 written on the way, 508 waiting at the close.
  const int code = InChildWithLimit(700, [&] {
    files::Channels channels;
    channels.OpenChannel("page.tmp", 1, Mode::kAppend);
    for (int i = 0; i < 20; ++i) channels.WriteLine(1, Line(i));
    const int error = RaisedBy([&] { channels.CloseAll(); });
    return channels.AnyOpen() ? kStillOpen : error;
  });
  EXPECT_EQ(code, 61);
  // The host stored what fitted under the limit of the last, partial write.
  EXPECT_EQ(Read("page.tmp"), Lines(20).substr(0, 700));
}

}  // namespace
}  // namespace files_test
