// Opening, writing, closing, deleting and renaming through real files.

#include "support/files/channels.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "host/file_systems.h"
#include "host/posix.h"
#include "support/errors/raise.h"
#include "tests/support/files/files_test_support.h"

namespace files_test {
namespace {

using files::Mode;
using test_tools::Exists;
using test_tools::ListNames;

class Channels : public InTempDir {
 protected:
  int Open(const std::string& name, int number, Mode mode) {
    return RaisedBy([&] { channels_.OpenChannel(name, number, mode); });
  }
  void MakeReadOnly(const std::string& name) { ASSERT_EQ(chmod(Path(name).c_str(), 0444), 0); }
  off_t SizeOf(const std::string& name) {
    struct stat st {};
    return stat(Path(name).c_str(), &st) == 0 ? st.st_size : -1;
  }
};

TEST_F(Channels, RefusedOpensRaiseTheirNumbers) {
  Write("list.dat", "x\r\n");
  test_tools::MakeDirectory(Path("dir"));
  struct Case {
    const char* why;
    std::string name;
    int number;
    Mode mode;
    int error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"empty name", "", 1, Mode::kInput, 52},
           {"channel 0", "list.dat", 0, Mode::kInput, 52},
           {"channel 256", "list.dat", 256, Mode::kInput, 52},
           {"wildcards", "*.dat", 1, Mode::kInput, 64},
           {"wildcards for append", "list.da?", 1, Mode::kAppend, 64},
           {"a nine-character base name", "ABCDEFGHI.DAT", 1, Mode::kInput, 64},
           {"another drive", "D:LIST.DAT", 1, Mode::kInput, 68},
           {"another drive, from its root", "D:\\LIST.DAT", 1, Mode::kAppend, 68},
           {"no such file", "none.dat", 1, Mode::kInput, 53},
           {"no such directory", "nodir\\list.dat", 1, Mode::kInput, 76},
           {"no such directory for append", "nodir\\new.dat", 1, Mode::kAppend, 76},
           {"a file used as a directory", "list.dat\\x", 1, Mode::kInput, 76},
           {"a directory is no file", "dir", 1, Mode::kInput, 75},
           {"a directory is no file for append", "dir", 1, Mode::kAppend, 75},
       }) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Open(c.name, c.number, c.mode), c.error);
    EXPECT_FALSE(channels_.AnyOpen());
  }
  EXPECT_FALSE(Exists(Path("nodir")));
}

TEST_F(Channels, OneNumberOneFileAndAppendAlone) {
  Write("list.dat", "x\r\n");
  ASSERT_EQ(Open("list.dat", 1, Mode::kInput), 0);
  EXPECT_EQ(Open("other.dat", 1, Mode::kAppend), 55);
  // Several readers are fine; a writer beside a reader is not.
  EXPECT_EQ(Open("LIST.DAT", 2, Mode::kInput), 0);
  EXPECT_EQ(Open("list.dat", 3, Mode::kAppend), 55);
  EXPECT_EQ(Open("new.dat", 3, Mode::kAppend), 0);
  EXPECT_EQ(Open("NEW.DAT", 4, Mode::kAppend), 55);

  EXPECT_EQ(Open("list.dat", 5, static_cast<Mode>(2)), 54);
  EXPECT_EQ(RaisedBy([&] { channels_.WriteLine(1, "x"); }), 54);
  EXPECT_EQ(RaisedBy([&] { channels_.ReadItem(3); }), 54);
  EXPECT_EQ(RaisedBy([&] { channels_.ReadItem(9); }), 52);
  EXPECT_EQ(RaisedBy([&] { channels_.ReadItem(0); }), 52);
  EXPECT_EQ(RaisedBy([&] { channels_.AtEnd(9); }), 52);
  EXPECT_EQ(RaisedBy([&] { channels_.WriteLine(256, "x"); }), 52);

  channels_.CloseChannels({1, 9, 2});
  EXPECT_EQ(RaisedBy([&] { channels_.ReadItem(1); }), 52);
  EXPECT_TRUE(channels_.AnyOpen());
  channels_.CloseAll();
  EXPECT_FALSE(channels_.AnyOpen());
  EXPECT_EQ(Open("list.dat", 1, Mode::kInput), 0);
  EXPECT_EQ(channels_.ReadItem(1), "x");
}

TEST_F(Channels, LinesEndInCrLfAndReachTheFileWholeAtTheClose) {
  ASSERT_EQ(Open("tallyup.aaa", 2, Mode::kAppend), 0);
  EXPECT_EQ(ListNames(dir_.path()), std::vector<std::string>{"tallyup.aaa"});
  channels_.WriteLine(2, "abc");
  channels_.WriteLine(2, "");
  EXPECT_EQ(SizeOf("tallyup.aaa"), 0) << "less than a block waits";
  const std::string long1000(1000, 'L');
  channels_.WriteLine(2, long1000);
  channels_.CloseChannels({2});
  EXPECT_EQ(Read("tallyup.aaa"), "abc\r\n\r\n" + long1000 + "\r\n");
}

// Where the file is sure to take them, due blocks are held and written a
// buffer's worth at a time; the fault tests hold the blocks near a limit
// to the disk's own order.
TEST_F(Channels, WithRoomToGrowABuffersWorthOfBlocksIsWrittenAtOnce) {
  ASSERT_EQ(Open("held.txt", 1, Mode::kAppend), 0);
  const int probe = open(Path("held.txt").c_str(), O_RDONLY);
  const std::uint64_t room = host::RoomToGrow(host::HandleOf(probe));
  close(probe);
  if (room < 2 * files::kBufferSize) GTEST_SKIP() << "the file system is nearly full";
  const std::string line(98, 'h');  // 100 bytes with its line end
  for (int i = 0; i < 6; ++i) channels_.WriteLine(1, line);
  EXPECT_EQ(SizeOf("held.txt"), 0) << "a block came due and is held";
  for (int i = 6; i < 400; ++i) channels_.WriteLine(1, line);
  EXPECT_EQ(SizeOf("held.txt"), files::kBufferSize);
  channels_.CloseChannels({1});
  EXPECT_EQ(SizeOf("held.txt"), 40000);
}

TEST_F(Channels, ALineWrittenInPartsReachesTheDiskAsTheWholeLineWould) {
  const std::string text(40000, 'P');
  ASSERT_EQ(Open("whole.txt", 1, Mode::kAppend), 0);
  ASSERT_EQ(Open("parts.txt", 2, Mode::kAppend), 0);
  channels_.WriteLine(1, text);
  for (std::size_t at = 0; at < text.size(); at += 7) channels_.WriteText(2, text.substr(at, 7));
  channels_.WriteText(2, "");
  channels_.EndLine(2);
  EXPECT_EQ(SizeOf("parts.txt"), SizeOf("whole.txt")) << "the same blocks, as the same bytes come";
  channels_.CloseAll();
  EXPECT_EQ(Read("parts.txt"), Read("whole.txt"));
  EXPECT_EQ(RaisedBy([&] { channels_.WriteText(2, "x"); }), 52);
  EXPECT_EQ(RaisedBy([&] { channels_.EndLine(2); }), 52);
}

// The page is read twice on the one handle opened for it: whatever the
// name stands for by the second reading, the same file is read again.
TEST_F(Channels, RewindReadsTheSameOpenFileAgainFromItsStart) {
  const std::string block(700, 'b');
  Write("page.htm", "first\r\n" + block + "\r\nlast\x1A" + "after\r\n");
  ASSERT_EQ(Open("page.htm", 1, Mode::kInput), 0);
  EXPECT_EQ(channels_.ReadLine(1), "first");
  channels_.Rewind(1);
  EXPECT_EQ(channels_.ReadLine(1), "first") << "rewound inside the first block";
  EXPECT_EQ(channels_.ReadLine(1), block);
  EXPECT_EQ(channels_.ReadLine(1), "last");
  EXPECT_TRUE(channels_.AtEnd(1));

  Write("other.htm", "another file\r\n");
  ASSERT_EQ(rename(Path("other.htm").c_str(), Path("page.htm").c_str()), 0);
  channels_.Rewind(1);
  EXPECT_FALSE(channels_.AtEnd(1)) << "the end of the text was met before, not for good";
  EXPECT_EQ(channels_.ReadItem(1), "first");
  EXPECT_EQ(channels_.ReadLine(1), block);
  EXPECT_EQ(channels_.ReadLine(1), "last");
  EXPECT_TRUE(channels_.AtEnd(1));
  EXPECT_EQ(RaisedBy([&] { channels_.ReadLine(1); }), errors::kInputPastEnd);

  ASSERT_EQ(Open("tallyup.aaa", 2, Mode::kAppend), 0);
  EXPECT_EQ(RaisedBy([&] { channels_.Rewind(2); }), 54) << "an append channel";
  EXPECT_EQ(RaisedBy([&] { channels_.Rewind(3); }), 52) << "a number not open";
}

TEST_F(Channels, AppendGoesOnAtTheEndOrAtA1AhNearIt) {
  Write("plain.txt", "old\r\n");
  Write("marked.txt",
        "abc\x1A"
        "defghij");
  Write("early.txt", "\x1A" + std::string(200, 'x'));
  for (const char* name : {"plain.txt", "marked.txt", "early.txt"}) {
    ASSERT_EQ(Open(name, 1, Mode::kAppend), 0) << name;
    channels_.WriteLine(1, "XY");
    channels_.CloseChannels({1});
  }
  EXPECT_EQ(Read("plain.txt"), "old\r\nXY\r\n");
  // The 1Ah is replaced by the first byte written; nothing after it is cut off.
  EXPECT_EQ(Read("marked.txt"), "abcXY\r\nghij");
  // A 1Ah further back than 128 bytes is not looked for.
  EXPECT_EQ(Read("early.txt"), "\x1A" + std::string(200, 'x') + "XY\r\n");
}

TEST_F(Channels, AReadOnlyFileIsNeverWrittenNorDeletedAlsoForRoot) {
  Write("page.htm", "keep\r\n");
  MakeReadOnly("page.htm");
  EXPECT_EQ(Open("page.htm", 1, Mode::kAppend), 75);
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("page.htm"); }), 75);
  EXPECT_EQ(RaisedBy([&] { channels_.CheckDeletable("page.htm"); }), 75);
  EXPECT_EQ(Read("page.htm"), "keep\r\n");
  EXPECT_EQ(Open("page.htm", 1, Mode::kInput), 0);
  EXPECT_EQ(channels_.ReadItem(1), "keep");
}

TEST_F(Channels, CharacterDevicesAreUnbufferedAndTake1AhAsAByte) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  // A raw terminal, so that the line discipline passes every byte.
  const int slave = open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  std::string dosName = device;
  for (char& c : dosName) c = c == '/' ? '\\' : c;

  ASSERT_EQ(Open(dosName, 1, Mode::kAppend), 0);
  channels_.WriteLine(1, "go\x1A!");
  char echoed[16] = {};
  EXPECT_EQ(read(master, echoed, sizeof echoed), 5);  // there before any close
  EXPECT_EQ(std::string(echoed, 5), "go!\r\n");
  channels_.CloseChannels({1});

  ASSERT_EQ(Open(dosName, 2, Mode::kInput), 0);
  ASSERT_EQ(write(master,
                  "a\x1A"
                  "b\r\nc,",
                  7),
            7);
  EXPECT_EQ(channels_.ReadLine(2),
            "a\x1A"
            "b");
  EXPECT_EQ(channels_.ReadItem(2), "c");
  channels_.CloseAll();
  close(slave);
  close(master);

  ASSERT_EQ(Open("\\dev\\null", 3, Mode::kInput), 0);
  EXPECT_TRUE(channels_.AtEnd(3));
}

TEST_F(Channels, AFailedReadLeavesTheChannelOpen) {
  // The process's own memory file refuses a read at address 0 with EIO.
  if (Open("\\proc\\self\\mem", 1, Mode::kInput) != 0) GTEST_SKIP() << "no /proc here";
  EXPECT_EQ(RaisedBy([&] { channels_.ReadItem(1); }), 57);
  EXPECT_TRUE(channels_.AnyOpen());
  EXPECT_EQ(RaisedBy([&] { channels_.AtEnd(1); }), 57);
  channels_.CloseChannels({1});
  EXPECT_FALSE(channels_.AnyOpen());
}

TEST_F(Channels, ADeviceThatTakesNothingIs57AndClosesTheChannel) {
  ASSERT_EQ(Open("\\DEV\\FULL", 1, Mode::kAppend), 0);
  EXPECT_EQ(RaisedBy([&] { channels_.WriteLine(1, "lost"); }), 57);
  EXPECT_FALSE(channels_.AnyOpen());
}

// The kernel's own refusals, which root never meets: run as another user.
TEST_F(Channels, AFileThatMayBeWrittenButNotReadCannotBeAppendedTo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(dir_.path().c_str(), kNobody, kNobody), 0);
  Write("drop.box", "secret");
  ASSERT_EQ(chown(Path("drop.box").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(Path("drop.box").c_str(), 0200), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    files::Channels channels;
    const int append = RaisedBy([&] { channels.OpenChannel("drop.box", 1, Mode::kAppend); });
    const int input = RaisedBy([&] { channels.OpenChannel("drop.box", 1, Mode::kInput); });
    _exit(append == 75 && input == 75 && !channels.AnyOpen() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Channels, DeleteFileTakesEveryNormalOrReadOnlyMatch) {
  for (const char* name : {"a.tmp", "B.TMP", "c.tmp", ".hidden.tmp", "keep.txt", "target.txt"}) {
    Write(name, "");
  }
  test_tools::MakeDirectory(Path("d.tmp"));
  ASSERT_EQ(symlink("d.tmp", Path("link.tmp").c_str()), 0);
  ASSERT_EQ(symlink("target.txt", Path("file.tmp").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("s.tmp");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  channels_.DeleteFile("*.TMP");
  close(sock);
  EXPECT_EQ(ListNames(dir_.path()), (std::vector<std::string>{".hidden.tmp", "d.tmp", "keep.txt",
                                                              "link.tmp", "s.tmp", "target.txt"}));
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("*.tmp"); }), 53);
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("none.txt"); }), 53);
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("nodir\\*.*"); }), 53);
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("d:\\*.*"); }), 68);
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("d.tmp"); }), 53);
  channels_.DeleteFile("KEEP.TXT");
  EXPECT_FALSE(Exists(Path("keep.txt")));
}

TEST_F(Channels, DeleteStopsAtAFileOpenOnAChannel) {
  for (const char* name : {"a.lst", "b.lst", "c.lst"}) Write(name, "x");
  ASSERT_EQ(Open("B.LST", 1, Mode::kInput), 0);
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("*.lst"); }), 55);
  // The matches before it stay deleted.
  EXPECT_EQ(ListNames(dir_.path()), (std::vector<std::string>{"b.lst", "c.lst"}));
  EXPECT_EQ(RaisedBy([&] { channels_.DeleteFile("b.lst"); }), 55);
}

// A failure names the file it met on its way out: the name the program
// gave, the host path it reached, and the host's errno where the host
// refused.
TEST_F(Channels, AFailureNamesItsFileAndTheHostsReason) {
  const auto detailOf = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const errors::RaisedError& error) {
      return std::make_pair(error.number, error.detail);
    }
    return std::make_pair(0, errors::FailureDetail{});
  };
  Write("short.dat", "one\r\n");
  const struct {
    const char* why;
    std::function<void()> action;
    int number;
    std::string dosName;
    std::string entry;  // in the temporary directory; empty: no host path
    int hostError;
  } cases[] = {
      {.why = "a missing file",
       .action = [&] { channels_.OpenChannel("none.dat", 1, Mode::kInput); },
       .number = 53,
       .dosName = "none.dat",
       .entry = "none.dat",
       .hostError = ENOENT},
      {.why = "a name the rules refuse",
       .action = [&] { channels_.OpenChannel("a.b.c", 1, Mode::kInput); },
       .number = 64,
       .dosName = "a.b.c",
       .entry = "",
       .hostError = 0},
      {.why = "a read past the end",
       .action =
           [&] {
             channels_.OpenChannel("SHORT.DAT", 1, Mode::kInput);
             channels_.ReadItem(1);
             channels_.ReadItem(1);
           },
       .number = 62,
       .dosName = "SHORT.DAT",
       .entry = "short.dat",
       .hostError = 0},
      {.why = "a delete of nothing",
       .action = [&] { channels_.DeleteFile("gone.tmp"); },
       .number = 53,
       .dosName = "gone.tmp",
       .entry = "gone.tmp",
       .hostError = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto [number, detail] = detailOf(c.action);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(detail.dosName, c.dosName);
    // The path as the run reached it: from the working directory it holds.
    EXPECT_EQ(detail.hostPath, c.entry);
    EXPECT_EQ(detail.hostError.code, c.hostError);
    channels_.CloseChannels({1});
  }
}

}  // namespace
}  // namespace files_test
