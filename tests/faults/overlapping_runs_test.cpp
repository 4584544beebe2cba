// Runs that meet: two runs at once in one working directory, on one page
// or on two, a run that starts while another sits in the error screen's
// pause, a run that waits too long, a page uploaded or rewritten while a
// run copies it, and two runs on one page from two working directories.
// Real processes race; each round checks what the pages hold afterwards.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/faults/fault_site.h"
#include "tests/tools/tmux_session.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ReadFile;
using test_tools::RunResult;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr const char* kWaiting = "Waiting for another run in this directory to end ...\n";

// Rounds stop at this many or when the time is up, whichever comes first.
constexpr int kRounds = 8;
constexpr auto kTimeForRounds = std::chrono::seconds(3);

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// "D1", "D2", ...: appended, since g++ 12 takes a literal joined to a
// number's text for an overlapping copy.
std::string DirectoryName(int number) {
  std::string name = "D";
  name += std::to_string(number);
  return name;
}

// A site of `directories` directories of three files each, listed by two
// list files, INDEX.DAT and FILES.DAT, for the pages INDEX.HTM and
// FILES.HTM.
struct BusySite {
  TempDir dir;
  std::string oldPage = CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
  std::string newIndex, newFiles;
  explicit BusySite(int directories) {
    std::vector<faults::Record> records;
    std::vector<std::string> indexList, filesList;
    for (int d = 1; d <= directories; ++d) {
      const std::string name = DirectoryName(d);
      test_tools::Fill(dir / name, 3);
      records.push_back({name + ":", name, "files"});
      indexList.push_back(faults::CountLine(name + ":", 3, "files"));
      filesList.push_back(faults::CountLine(name + ":", 3, "files"));
    }
    WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", records));
    WriteFile(dir / "FILES.DAT", faults::ListFile("All:", "files", records));
    indexList.push_back(faults::CountLine("Total:", 3 * directories, "files"));
    filesList.push_back(faults::CountLine("All:", 3 * directories, "files"));
    newIndex = CrLf(faults::PageLines({"<HTML>"}, indexList, {"</HTML>"}));
    newFiles = CrLf(faults::PageLines({"<HTML>"}, filesList, {"</HTML>"}));
    Reset();
  }
  void Reset() {
    WriteFile(dir / "INDEX.HTM", oldPage);
    WriteFile(dir / "FILES.HTM", oldPage);
  }
};

// Both arguments' runs started at once in `dir`. The clock is a hundred
// times faster, no more: one run may wait the other's whole run, on a
// machine as busy as it may be, well within the bound.
std::pair<RunResult, RunResult> RunTogether(const std::string& dir, const std::string& first,
                                            const std::string& second) {
  RunResult a, b;
  std::thread other([&] { b = test_tools::RunTallyup(dir, {second}); });
  a = test_tools::RunTallyup(dir, {first});
  other.join();
  return {a, b};
}

template <typename Round>
void ForRounds(Round round) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeForRounds;
  for (int i = 0; i < kRounds && std::chrono::steady_clock::now() < deadline; ++i) {
    SCOPED_TRACE("round " + std::to_string(i));
    round();
  }
}

TEST(FaultOverlappingRuns, TwoRunsOnOnePageGiveItsRightCounts) {
  BusySite site(50);
  int waits = 0;
  ForRounds([&] {
    site.Reset();
    const auto [a, b] = RunTogether(site.dir.path(), "index", "index");
    for (const RunResult* r : {&a, &b}) {
      EXPECT_EQ(r->exitCode, 0);
      EXPECT_FALSE(faults::ErrorShown(r->out)) << r->out;
      EXPECT_NE(r->out.find("FINISHED!"), std::string::npos);
      EXPECT_LE(Occurrences(r->out, kWaiting), 1u) << "said once";
      waits += static_cast<int>(Occurrences(r->out, kWaiting));
    }
    EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), site.newIndex);
    EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
  });
  EXPECT_GT(waits, 0) << "runs started together met at least once";
}

TEST(FaultOverlappingRuns, TwoPagesInOneDirectoryEachGetTheirOwnCounts) {
  BusySite site(50);
  ForRounds([&] {
    site.Reset();
    const auto [a, b] = RunTogether(site.dir.path(), "index", "files");
    EXPECT_FALSE(faults::ErrorShown(a.out)) << a.out;
    EXPECT_FALSE(faults::ErrorShown(b.out)) << b.out;
    EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), site.newIndex);
    EXPECT_EQ(ReadFile(site.dir / "FILES.HTM"), site.newFiles);
  });
}

// A run stopped on the error screen in a terminal holds the directory
// through its pause: its temporary page is still written at the pause's
// end. (A redirected one has no pause; it gives the directory up at once.)
TEST(FaultOverlappingRuns, ARunWaitsForOneInTheErrorScreensPause) {
  BusySite site(3);
  // FILES.HTM has no end marker: that run stops with 62 at 101.
  WriteFile(site.dir / "FILES.HTM", CrLf({"<HTML>", faults::kStartMarker, "no end"}));
  std::vector<std::string> clock = test_tools::FastClockEnvironment();
  clock.push_back("FAST_CLOCK_SPEED=20");
  test_tools::TmuxSession pausing(test_tools::TallyupExe() + " files", site.dir.path(), 80, 25,
                                  clock);
  pausing.Go();
  // Once it makes its temporary page it holds the directory, to its end.
  // (Asking the lock itself would take it for a moment, and a process the
  // test starts in that moment would hold it on.)
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Exists(site.dir / "tallyup.aaa") && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_TRUE(Exists(site.dir / "tallyup.aaa")) << "the failing run never came so far";
  // A second of pause, ten minutes of bound: a hundredth of each.
  const RunResult waiting = test_tools::RunTallyup(site.dir.path(), {"index"});
  ASSERT_TRUE(pausing.WaitForExit());
  EXPECT_EQ(pausing.ExitStatus(), "62");
  const auto rows = pausing.Rows();
  EXPECT_EQ(rows[2], "Error   :  62");
  EXPECT_EQ(rows[3], "On line :  101");
  EXPECT_EQ(Occurrences(waiting.out, kWaiting), 1u) << waiting.out;
  EXPECT_FALSE(faults::ErrorShown(waiting.out)) << waiting.out;
  EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), site.newIndex);
}

// Past the bound (ten minutes; a fiftieth of that with this clock) the run
// stops and has changed nothing.
TEST(FaultOverlappingRuns, ARunThatWaitsTooLongStopsWithNothingChanged) {
  BusySite site(3);
  // Held as a run holds it.
  const int holder =
      open((site.dir / test_tools::kLockFile).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const auto names = test_tools::ListNames(site.dir.path());
  const RunResult result = faults::RunTallyup(site.dir.path(), {"index"});
  close(holder);
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(70, 47)) << result.out;
  EXPECT_EQ(result.exitCode, 70);
  EXPECT_EQ(Occurrences(result.out, kWaiting), 1u);
  EXPECT_EQ(result.out.find("** Gathering"), std::string::npos) << "nothing was counted";
  EXPECT_EQ(test_tools::ListNames(site.dir.path()), names) << "no file was made";
  EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), site.oldPage);
}

// Users of the site for the lock's tests: its owner, a member of its group
// who may write it too, and a reader, in neither.
constexpr uid_t kSiteOwner = 4321;
constexpr uid_t kCoWriter = 1234;
constexpr uid_t kReader = 1235;

// A process of `uid` (with the site's group where told) that holds the
// lock as a run holds it, or, for a reader, as near as it can come: the
// site's directory itself, and the lock file too where it may open it.
// Ended by the test.
class LockHolder {
 public:
  LockHolder(const std::string& dir, uid_t uid, bool siteGroup) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const gid_t groups[] = {kSiteOwner};
      if (setgroups(siteGroup ? 1 : 0, groups) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
        _exit(100);
      }
      const int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const bool directoryHeld = directory >= 0 && flock(directory, LOCK_EX | LOCK_NB) == 0;
      const int lock = open((dir + "/" + test_tools::kLockFile).c_str(), O_RDONLY | O_CLOEXEC);
      const char held = lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0 ? 'L'
                        : directoryHeld                                  ? 'D'
                                                                         : '-';
      if (write(ready[1], &held, 1) != 1) _exit(101);
      for (;;) pause();
    }
    close(ready[1]);
    if (read(ready[0], &held_, 1) != 1) held_ = '?';
    close(ready[0]);
  }
  ~LockHolder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // 'L': the lock file, 'D': the directory alone, '-': neither.
  char held() const { return held_; }

 private:
  pid_t pid_ = -1;
  char held_ = '?';
};

// A run of `uid`'s, a member of the site's group, in `dir`, with a umask
// that keeps the group and others from anything it makes.
RunResult RunAs(uid_t uid, const std::string& dir) {
  test_tools::RunOptions options;
  options.cwd = dir;
  options.fastClock = true;
  options.env = {"FAST_CLOCK_SPEED=1000"};
  options.timeoutSeconds = 60;
  return test_tools::Run(
      {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
       "--groups=" + std::to_string(kSiteOwner), "--", "/bin/sh", "-c",
       "umask 077 && exec \"$0\" \"$@\"", test_tools::TallyupExe(), "index"},
      options);
}

// Only the site's own users and root can hold runs back. A reader who
// locks the site's directory (as a lock on the directory itself could be
// held by anyone who may read it) holds nothing: the lock file is open to
// those who may write the directory alone. Its owner's runs (root's runs
// there among them) and its group's wait for each other, whoever's run
// made the lock file. A lock file left by a former owner holds root's runs
// back no more than a reader can.
TEST(FaultOverlappingRuns, OnlyTheSitesUsersCanHoldItsRunsBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, and other users to become";
  const struct {
    const char* why;
    mode_t mode;   // the site's
    uid_t maker;   // whose run makes the lock file (0: root's)
    uid_t holder;  // who then holds it
    bool member;   // the holder is in the site's group
    bool waits;    // root's run then waits
  } cases[] = {
      {.why = "a reader, in a site of root's",
       .mode = 0755,
       .maker = 0,
       .holder = kReader,
       .member = false,
       .waits = false},
      {.why = "a reader, in a group site",
       .mode = 02775,
       .maker = 0,
       .holder = kReader,
       .member = false,
       .waits = false},
      {.why = "the owner's group, the lock file made by root's run",
       .mode = 02775,
       .maker = 0,
       .holder = kCoWriter,
       .member = true,
       .waits = true},
      {.why = "the owner, the lock file made by its group's run",
       .mode = 02775,
       .maker = kCoWriter,
       .holder = kSiteOwner,
       .member = false,
       .waits = true},
      {.why = "the owner, the lock file made by its group's run, no set-group-id bit",
       .mode = 0775,
       .maker = kCoWriter,
       .holder = kSiteOwner,
       .member = false,
       .waits = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    BusySite site(3);
    ASSERT_EQ(chmod(site.dir.path().c_str(), 0755), 0);
    const std::string dir = site.dir / "SITE";
    test_tools::MakeDirectory(dir);
    for (const char* name : {"D1", "D2", "D3", "INDEX.DAT", "INDEX.HTM"}) {
      ASSERT_EQ(rename((site.dir / name).c_str(), (dir + "/" + name).c_str()), 0);
    }
    if (c.mode != 0755) {
      ASSERT_EQ(system(("chown -R " + std::to_string(kSiteOwner) + ":" +
                        std::to_string(kSiteOwner) + " " + test_tools::ShellQuote(dir))
                           .c_str()),
                0);
      ASSERT_EQ(system(("chmod -R g+w " + test_tools::ShellQuote(dir)).c_str()), 0);
    }
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    // The first run makes the lock file. (The group's run cannot give its
    // new page the owner's page's owner: it stops at the replacement.)
    const RunResult first = c.maker == 0 ? faults::RunTallyup(dir, {"index"}) : RunAs(c.maker, dir);
    struct stat lock {};
    EXPECT_EQ(stat((dir + "/" + test_tools::kLockFile).c_str(), &lock), 0)
        << first.out << first.err;
    // Open to those who may write the site, whatever the maker's umask.
    EXPECT_EQ(lock.st_mode & 07777, c.mode & S_IWGRP ? 0660u : 0600u);
    EXPECT_EQ(lock.st_gid, c.mode & S_IWGRP ? kSiteOwner : 0u);
    WriteFile(dir + "/INDEX.HTM", site.oldPage);

    const LockHolder holder(dir, c.holder, c.member);
    EXPECT_EQ(holder.held(), c.waits ? 'L' : 'D');
    const RunResult result = faults::RunTallyup(dir, {"index"});
    if (c.waits) {
      EXPECT_EQ(Occurrences(result.out, kWaiting), 1u) << result.out;
      EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(70, 47)) << result.out;
      EXPECT_EQ(ReadFile(dir + "/INDEX.HTM"), site.oldPage);
    } else {
      EXPECT_EQ(Occurrences(result.out, kWaiting), 0u) << result.out;
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_EQ(ReadFile(dir + "/INDEX.HTM"), site.newIndex);
    }
  }

  // A site that was the reader's, its lock file made by the reader's run, now
  // root's alone: the reader, a reader only now, holds the lock file it still
  // owns. Root's run takes no lock another user may hold: it stops at once,
  // before it waits or counts, and says whose the file is.
  BusySite site(3);
  const std::string dir = site.dir.path();
  ASSERT_EQ(system(("chown -R " + std::to_string(kReader) + ":" + std::to_string(kReader) + " " +
                    test_tools::ShellQuote(dir))
                       .c_str()),
            0);
  ASSERT_EQ(RunAs(kReader, dir).exitCode, 0);
  for (const char* name : {"", "/INDEX.DAT", "/INDEX.HTM", "/D1", "/D2", "/D3"}) {
    ASSERT_EQ(chown((dir + name).c_str(), 0, 0), 0);
  }
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  WriteFile(dir + "/INDEX.HTM", site.oldPage);
  const LockHolder holder(dir, kReader, false);
  ASSERT_EQ(holder.held(), 'L');
  const RunResult result = faults::RunTallyup(dir, {"index"});
  EXPECT_EQ(Occurrences(result.out, kWaiting), 0u) << result.out;
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(70, 47)) << result.out;
  EXPECT_EQ(result.err, "tallyup: error 70 at step 47: .tallyup.lock (" +
                            std::string(std::filesystem::canonical(dir)) +
                            "/.tallyup.lock): the lock file is uid 1235's, not root's, and its "
                            "owner could hold every run back: remove it\n");
  EXPECT_EQ(ReadFile(dir + "/INDEX.HTM"), site.oldPage);
}

// While the run copies a large page, someone uploads a new one (written
// elsewhere and renamed over it) or rewrites it in place. The page the run
// would replace is no longer the page it read: it stays as the upload left
// it, and the run's new page waits beside it. Rewritten in place, the page
// may also end before the run finds what it looks for: the run stops there,
// and the page is the upload all the same. A rewrite of the same size whose
// modification time is put back is found by the change time, which no one
// can set.
TEST(FaultOverlappingRuns, APageUploadedOrRewrittenWhileARunCopiesItStays) {
  TempDir dir;
  test_tools::Fill(dir / "A", 2);
  WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  std::vector<std::string> head(200000, std::string(60, 'h'));
  const std::string oldPage = CrLf(faults::PageLines(head, {"old"}, {"</HTML>"}));
  const std::string newPage = CrLf(faults::PageLines(
      head, {faults::CountLine("A:", 2, "files"), faults::CountLine("Total:", 2, "files")},
      {"</HTML>"}));
  const std::string upload = CrLf(faults::PageLines({"<P>uploaded"}, {}, {"</HTML>"}));
  // The old list's line, rewritten with as many bytes.
  std::string sameSize = oldPage;
  const std::size_t oldLine = sameSize.rfind("old\r\n");
  sameSize.replace(oldLine, 3, "new");
  enum class Change { kUpload, kInPlace, kSameSizeTimePutBack };
  std::mt19937 random(std::random_device{}());
  for (const Change change : {Change::kUpload, Change::kInPlace, Change::kSameSizeTimePutBack,
                              Change::kUpload, Change::kInPlace, Change::kSameSizeTimePutBack}) {
    SCOPED_TRACE(change == Change::kUpload    ? "uploaded by rename"
                 : change == Change::kInPlace ? "rewritten in place"
                                              : "rewritten in place, the same size, its "
                                                "modification time put back");
    WriteFile(dir / "INDEX.HTM", oldPage);
    unlink((dir / "tallyup.aaa").c_str());
    struct stat before {};
    ASSERT_EQ(stat((dir / "INDEX.HTM").c_str(), &before), 0);
    std::thread uploader([&] {
      // Once the run writes its temporary page it is copying the page.
      while (!Exists(dir / "tallyup.aaa")) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
      if (change == Change::kInPlace) {
        WriteFile(dir / "INDEX.HTM", upload);
      } else if (change == Change::kSameSizeTimePutBack) {
        const int page = open((dir / "INDEX.HTM").c_str(), O_WRONLY | O_CLOEXEC);
        const bool written = page >= 0 && pwrite(page, "new", 3, static_cast<off_t>(oldLine)) == 3;
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        if (!written || futimens(page, times) != 0) ADD_FAILURE() << "the page was not rewritten";
        close(page);
      } else {
        WriteFile(dir / "upload.tmp", upload);
        rename((dir / "upload.tmp").c_str(), (dir / "INDEX.HTM").c_str());
      }
    });
    const RunResult result =
        faults::RunTallyup(dir.path(), {"index"}, {.faults = faults::kTemporaryPageKept});
    uploader.join();
    const auto error = faults::ErrorShown(result.out);
    ASSERT_TRUE(error) << result.out;
    if (change != Change::kInPlace || error->first != 62) {
      EXPECT_EQ(*error, std::make_pair(70, 117)) << result.out;
      EXPECT_EQ(ReadFile(dir / "tallyup.aaa"), newPage);
    }
    EXPECT_EQ(ReadFile(dir / "INDEX.HTM"),
              change == Change::kSameSizeTimePutBack ? sameSize : upload);
  }
}

// Two runs from two working directories on one page: each has its own lock,
// but the one that replaces the page second would replace a page it did not
// read. It stops instead; or, when
// the other's page took the name just as it opened the page, it stops there.
TEST(FaultOverlappingRuns, TwoRunsOnOnePageFromTwoDirectoriesNeverReplaceEachOthersPage) {
  TempDir dir;
  test_tools::MakeDirectory(dir / "SITE");
  test_tools::MakeDirectory(dir / "ONE");
  test_tools::MakeDirectory(dir / "TWO");
  std::vector<faults::Record> records;
  for (int d = 1; d <= 100; ++d) {
    const std::string name = DirectoryName(d);
    test_tools::Fill(dir / ("SITE/" + name), 1);
    records.push_back({name + ":", dir / ("SITE/" + name), "files"});
  }
  WriteFile(dir / "SITE/INDEX.DAT", faults::ListFile("Total:", "files", records));
  const std::string oldPage = CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
  std::vector<std::string> list;
  for (const auto& r : records) list.push_back(faults::CountLine(r.lead, 1, r.trail));
  list.push_back(faults::CountLine("Total:", 100, "files"));
  const std::string newPage = CrLf(faults::PageLines({"<HTML>"}, list, {"</HTML>"}));
  int stopped = 0;
  ForRounds([&] {
    WriteFile(dir / "SITE/INDEX.HTM", oldPage);
    for (const char* run : {"ONE", "TWO"})
      unlink((dir / (std::string(run) + "/tallyup.aaa")).c_str());
    RunResult one, two;
    std::thread other([&] { two = faults::RunTallyup(dir / "TWO", {"..\\SITE\\INDEX"}); });
    one = faults::RunTallyup(dir / "ONE", {"..\\SITE\\INDEX"});
    other.join();
    for (const auto& [result, where] : {std::pair{&one, "ONE"}, std::pair{&two, "TWO"}}) {
      const auto error = faults::ErrorShown(result->out);
      const std::string temporary = dir / (std::string(where) + "/tallyup.aaa");
      if (error && error->second == 71) {
        // The other run's page took the name in the moment this one
        // opened the page: it stops before it makes its temporary page.
        EXPECT_EQ(error->first, 70) << result->out;
        EXPECT_FALSE(Exists(temporary));
        ++stopped;
      } else if (error) {
        EXPECT_EQ(*error, std::make_pair(70, 117)) << result->out;
        ++stopped;
      } else {
        // It replaced the page, or found it already as it would make it.
        EXPECT_NE(result->out.find("FINISHED!"), std::string::npos) << result->out;
      }
      EXPECT_FALSE(Exists(temporary)) << "a run removes its new page when it does not use it";
    }
    EXPECT_EQ(ReadFile(dir / "SITE/INDEX.HTM"), newPage);
  });
  // Whether they met is the machine's affair; what each did is checked above.
  RecordProperty("rounds with a run stopped", stopped);
}

}  // namespace
