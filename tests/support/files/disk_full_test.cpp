// A full disk made for real: a file size limit in a forked child, with
// SIGXFSZ ignored as the program ignores it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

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

// Runs `body` in a child whose files may grow to `limit` bytes; gives what
// it said (through a pipe, which the limit does not touch).
std::string SaidInChildWithLimit(rlim_t limit, const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    const std::string said = body();
    const bool written =
        write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(written ? 0 : 1);
  }
  close(ends[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(ends[0]);
  waitpid(pid, nullptr, 0);
  return said;
}

// Lines shorter and longer than a block, and longer than the buffer.
std::vector<std::string> MixedLines() {
  const std::size_t lengths[] = {0, 1, 50, 510, 511, 512, 700, 1500, 40000, 70, 3000, 98};
  std::vector<std::string> lines;
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t length : lengths) {
      lines.push_back(std::string(length, static_cast<char>('a' + lines.size() % 26)));
    }
  }
  return lines;
}

// Written block by block, the first block that does not fit is written
// when the byte after it comes: "line N" for the line that byte stands in,
// "close" when the page ends first, "fits" when everything does.
std::string StopOfBlockByBlockWrites(const std::vector<std::string>& lines, std::size_t limit) {
  const std::size_t firstOver = (limit / files::kBlockSize + 1) * files::kBlockSize;
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    at += lines[i].size() + 2;
    if (at > firstOver) return "line " + std::to_string(i);
  }
  return at > limit ? "close" : "fits";
}

// The channel holds due blocks where the file is sure to take them: at any
// limit the same write fails with 61, and the same bytes are on disk, as
// when every block is written when it comes due.
TEST_F(DiskFull, AtEveryLimitTheSameWriteFailsAndTheSameBytesAreStored) {
  const std::vector<std::string> lines = MixedLines();
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  const std::size_t buffer = files::kBufferSize;
  const std::size_t limits[] = {0,
                                1,
                                511,
                                512,
                                513,
                                1023,
                                1024,
                                buffer - 1,
                                buffer,
                                buffer + 1,
                                buffer + 512,
                                2 * buffer,
                                100000,
                                all.size() - 513,
                                all.size() - 1,
                                all.size(),
                                all.size() + 1};
  for (const std::size_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const std::string stop = SaidInChildWithLimit(limit, [&]() -> std::string {
      files::Channels channels;
      channels.OpenChannel("page.tmp", 1, Mode::kAppend);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const int error = RaisedBy([&] { channels.WriteLine(1, lines[i]); });
        if (error != 0) {
          return (error == 61 && !channels.AnyOpen() ? "line " : "wrong error at line ") +
                 std::to_string(i);
        }
      }
      const int error = RaisedBy([&] { channels.CloseAll(); });
      return error == 0 ? "fits" : error == 61 ? "close" : "wrong error at the close";
    });
    EXPECT_EQ(stop, StopOfBlockByBlockWrites(lines, limit));
    EXPECT_EQ(Read("page.tmp"), all.substr(0, limit)) << "exactly what fitted";
    unlink(Path("page.tmp").c_str());
  }
}

}  // namespace
}  // namespace files_test
