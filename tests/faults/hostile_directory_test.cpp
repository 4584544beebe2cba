// Root runs the program in a web root that another user owns, while that
// user renames and links names in it: the temporary page, the page and the
// scratch listing swapped for links to files only root may read and write.
// Whatever that user does, no root-only file changes: not a byte, not its
// owner, not its mode.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr uid_t kOtherUser = 1234;
constexpr auto kRacingTime = std::chrono::milliseconds(1500);
constexpr int kLeastRuns = 4;
const std::string kRootOnly = "root only\r\n";

// A web root of uid 1234 beside a directory only root may enter, which
// holds two root-only files.
struct HostileSite {
  TempDir base;
  std::string site = base / "SITE";
  std::string victim = base / "SECRET/victim";
  std::string victimPage = base / "SECRET/page.htm";
  HostileSite() {
    chmod(base.path().c_str(), 0755);
    test_tools::MakeDirectory(base / "SECRET");
    chmod((base / "SECRET").c_str(), 0700);
    WriteFile(victim, kRootOnly);
    WriteFile(victimPage, kRootOnly);
    for (const auto& file : {victim, victimPage}) chmod(file.c_str(), 0600);
    test_tools::MakeDirectory(site);
    test_tools::Fill(site + "/A", 3);
    WriteFile(site + "/INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
    WriteFile(site + "/INDEX.HTM", CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"})));
    for (const char* name : {"", "/A", "/INDEX.DAT", "/INDEX.HTM"}) {
      chown((site + name).c_str(), kOtherUser, kOtherUser);
    }
  }

  void ExpectRootOnlyFilesUntouched() const {
    for (const auto& file : {victim, victimPage}) {
      struct stat st {};
      ASSERT_EQ(lstat(file.c_str(), &st), 0) << file;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
      EXPECT_EQ(st.st_uid, 0u) << file;
      EXPECT_EQ(st.st_gid, 0u) << file;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
      EXPECT_EQ(ReadFile(file), kRootOnly) << file;
    }
  }
};

// The other user at work in the web root until the test stops it: `move`
// is called again and again, as that user, in the site's directory.
class OtherUser {
 public:
  template <typename Move>
  OtherUser(const std::string& site, Move move) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(site.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 ||
          setuid(kOtherUser) != 0) {
        _exit(100);
      }
      for (;;) move();
    }
  }
  ~OtherUser() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};

template <typename Move>
void RaceRuns(HostileSite& site, Move move) {
  int runs = 0;
  {
    OtherUser other(site.site, move);
    // Racing for the time, and on a slow machine for a few runs at least.
    const auto deadline = std::chrono::steady_clock::now() + kRacingTime;
    while (runs < kLeastRuns || std::chrono::steady_clock::now() < deadline) {
      const auto result = faults::RunTallyup(site.site, {"index"});
      // Ended by itself, with the error it showed as its status (0 when it
      // finished).
      const auto shown = faults::ErrorShown(result.out);
      ASSERT_EQ(result.exitCode, shown ? shown->first : 0) << result.out << result.err;
      ++runs;
      site.ExpectRootOnlyFilesUntouched();
      if (testing::Test::HasFailure()) return;
    }
  }
}

class FaultHostileDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and a second user to become";
  }
};

TEST_F(FaultHostileDirectory, TheTemporaryPageSwappedForALinkToARootOnlyFile) {
  HostileSite site;
  const std::string target = site.victim;
  RaceRuns(site, [target] {
    unlink("tallyup.aaa");
    symlink(target.c_str(), "tallyup.aaa");
  });
}

// The page itself swapped for a link, and back for the other user's own
// page with a line of theirs in it, again and again.
TEST_F(FaultHostileDirectory, ThePageSwappedForALinkToARootOnlyFile) {
  HostileSite site;
  const std::string target = site.victimPage;
  const std::string theirs = CrLf(faults::PageLines({"<P>injected"}, {}, {"</HTML>"}));
  RaceRuns(site, [target, theirs] {
    symlink(target.c_str(), "link.tmp");
    rename("link.tmp", "INDEX.HTM");
    const int handle = open("page.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (handle >= 0) {
      if (write(handle, theirs.data(), theirs.size()) < 0) _exit(101);
      close(handle);
    }
    rename("page.tmp", "INDEX.HTM");
  });
}

TEST_F(FaultHostileDirectory, TheScratchListingRemadeAsALinkToARootOnlyFile) {
  HostileSite site;
  const std::string target = site.victim;
  RaceRuns(site, [target] {
    if (symlink(target.c_str(), "spit.dog") != 0) {
      unlink("spit.dog");
      symlink(target.c_str(), "spit.dog");
    }
  });
}

}  // namespace
