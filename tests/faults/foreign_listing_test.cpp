// Another writer of the working directory and the scratch listing: a file of
// another spelling (SPIT.DOG) made beside the run, which the interpreter
// appends to and the program finds, a file of another user's, a hard link
// given the name, a file of the run's user's moved in. The listing counted is the one the pass
// made, or the run stops with 70 at 59 and says why; a wrong count is never published.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr uid_t kSiteOwner = 1234;
constexpr uid_t kCoWriter = 1235;

// A listing of another writer's: three names and the separator, so that a
// count of it looks like a listing's.
const std::string kForeignLines = CrLf({"theirs1", "theirs2", "theirs3", "---"});

// A site of `directories` directories of two files each.
struct Site {
  TempDir base;
  std::string dir = base / "SITE";
  std::string oldPage = CrLf(faults::PageLines({"<HTML>"}, {"old"}, {"</HTML>"}));
  std::string newPage;
  explicit Site(int directories) {
    chmod(base.path().c_str(), 0755);
    std::vector<faults::Record> records;
    std::vector<std::string> list;
    for (int d = 1; d <= directories; ++d) {
      // Appended: g++ 12 takes a literal joined to a number's text for an
      // overlapping copy.
      std::string name = "D";
      name += std::to_string(d);
      test_tools::Fill(dir + "/" + name, 2);
      records.push_back({name + ":", name, "files"});
      list.push_back(faults::CountLine(name + ":", 2, "files"));
    }
    list.push_back(faults::CountLine("Total:", 2 * directories, "files"));
    WriteFile(dir + "/INDEX.DAT", faults::ListFile("Total:", "files", records));
    newPage = CrLf(faults::PageLines({"<HTML>"}, list, {"</HTML>"}));
    WriteFile(dir + "/INDEX.HTM", oldPage);
  }
  // Everything in the site given to `owner`.
  void GiveTo(uid_t owner) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      lchown(entry.path().c_str(), owner, owner);
    }
    chown(dir.c_str(), owner, owner);
  }
};

class FaultForeignListing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and other users to become";
  }
};

// Root runs the program again and again in a site of uid 1234's that others
// may write, sticky or not, while uid 1235 keeps putting a SPIT.DOG there and
// taking it away again: a listing of its own, open to everyone, or one of
// uid 1234's own files, moved in from a directory of the site's and back (a
// rename leaves its owner and its one name, and changes its change time).
// Every run publishes the exact count or stops with the page as it was.
TEST_F(FaultForeignListing, ARacingMakerOfAnotherSpellingNeverGetsItsCountPublished) {
  constexpr int kPoolFiles = 2000;
  for (const bool moves : {false, true})
    for (const mode_t mode : {0777, 01777}) {
      SCOPED_TRACE(std::string(moves ? "the owner's files moved in" : "a file of its own") +
                   ", site mode " + std::to_string(mode));
      Site site(6);
      const std::string pool = site.dir + "/POOL";
      if (moves) {
        test_tools::MakeDirectory(pool);
        for (int n = 0; n < kPoolFiles; ++n)
          WriteFile(pool + "/p" + std::to_string(n), kForeignLines);
      }
      site.GiveTo(kSiteOwner);
      chmod(site.dir.c_str(), mode);
      if (moves) chmod(pool.c_str(), 0777);
      const int handle = open(site.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      // Ended however the test leaves.
      struct Maker {
        pid_t pid = fork();
        ~Maker() {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
      } maker;
      if (maker.pid == 0) {
        if (chdir(site.dir.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(kCoWriter) != 0 ||
            setuid(kCoWriter) != 0) {
          _exit(100);
        }
        // Moved in, kept while it stands (the run's delete takes it) for a
        // few milliseconds at most, moved back, and the next one moved in.
        for (int n = 0; moves; n = (n + 1) % kPoolFiles) {
          const std::string file = pool + "/p" + std::to_string(n);
          if (rename(file.c_str(), "SPIT.DOG") != 0) continue;
          for (int wait = 0; wait < 100 && access("SPIT.DOG", F_OK) == 0; ++wait) usleep(50);
          rename("SPIT.DOG", file.c_str());
        }
        // Made, kept a moment, removed, and made again.
        for (;;) {
          const int file = open("SPIT.DOG", O_WRONLY | O_CREAT | O_EXCL, 0666);
          if (file >= 0) {
            fchmod(file, 0666);
            if (write(file, kForeignLines.data(), kForeignLines.size()) < 0) _exit(101);
            close(file);
          }
          usleep(300);
          unlink("SPIT.DOG");
          usleep(300);
        }
      }
      std::map<std::string, int> outcomes;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      for (int runs = 0; runs < 10 || std::chrono::steady_clock::now() < deadline; ++runs) {
        WriteFile("/proc/self/fd/" + std::to_string(handle) + "/INDEX.HTM", site.oldPage);
        const auto result = faults::RunTallyup("", {"index"}, {.cwdHandle = handle});
        const auto shown = faults::ErrorShown(result.out);
        ASSERT_EQ(result.exitCode, shown ? shown->first : 0) << result.out << result.err;
        const std::string page = ReadFile(site.dir + "/INDEX.HTM");
        if (!shown) {
          ASSERT_EQ(page, site.newPage) << "a wrong count was published";
          ++outcomes["finished"];
          continue;
        }
        ASSERT_EQ(page, site.oldPage) << result.err;
        ++outcomes[std::to_string(shown->first) + " at " + std::to_string(shown->second)];
        if (*shown == std::pair{70, 59}) {
          EXPECT_TRUE(
              result.err.find(": not the scratch listing this pass made: owned by uid 1235, not "
                              "the run's uid 1234\n") != std::string::npos ||
              result.err.find(": not the scratch listing this pass made: it is not the file the "
                              "listing was written into\n") != std::string::npos ||
              result.err.find(": not the scratch listing this pass made: it was made before this "
                              "pass\n") != std::string::npos)
              << result.err;
        }
      }
      close(handle);
      for (const auto& [outcome, count] : outcomes) {
        RecordProperty(outcome.c_str(), count);
        std::cout << (mode == 0777 ? "0777 " : "1777 ") << outcome << ": " << count << "\n";
      }
    }
}

// Between the pass's delete and its listing the name is taken by a file the
// pass did not make: one of another user's that the interpreter appends to,
// a hard link to a file of the run's user's, or such a file itself, moved in. Either stops the run,
// 70 at 59, and the line says why.
TEST_F(FaultForeignListing, AListingThePassDidNotMakeStopsTheRun) {
  const struct {
    const char* why;
    uid_t siteOwner;   // 0: root's own site, where the run stays root
    std::string when;  // the command it comes before
    std::string taking;
    std::string reason;
  } cases[] = {
      {.why = "another user's file of another spelling",
       .siteOwner = 0,
       .when = "dir/b*",
       .taking = "cp theirs.txt SPIT.DOG; chown 1234 SPIT.DOG; chmod 666 SPIT.DOG",
       .reason = "owned by uid 1234, not the run's uid 0"},
      {.why = "a hard link to a file of the run's user",
       .siteOwner = kSiteOwner,
       .when = "dir/b*",
       .taking = "ln theirs.txt SPIT.DOG",
       .reason = "it has 2 names"},
      {.why = "a hard link in the exact spelling",
       .siteOwner = kSiteOwner,
       .when = "dir/b*",
       .taking = "ln theirs.txt spit.dog",
       .reason = "it has 2 names"},
      // Its owner, its one name and its change time are the listing's.
      {.why = "a file of the run's user's moved in under another spelling",
       .siteOwner = kSiteOwner,
       .when = "dir/b*",
       .taking = "mv theirs.txt SPIT.DOG",
       .reason = "it was made before this pass"},
      // The separator then makes a scratch listing of its own, the listing
      // gone.
      {.why = "the listing taken away before the separator",
       .siteOwner = kSiteOwner,
       .when = "echo*",
       .taking = "rm spit.dog",
       .reason = "it is not the file the listing was written into"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site(2);
    WriteFile(site.dir + "/theirs.txt", kForeignLines);
    site.GiveTo(c.siteOwner);
    TempDir tools;
    chmod(tools.path().c_str(), 0755);
    WriteFile(tools / "interpreter", "#!/bin/sh\ncase \"$2\" in " + c.when + ") " + c.taking +
                                         ";; esac\nexec " + test_tools::TallycmdExe() +
                                         " \"$@\"\n");
    chmod((tools / "interpreter").c_str(), 0755);
    const auto result =
        faults::RunTallyup(site.dir, {"index"}, {.env = {"COMSPEC=" + (tools / "interpreter")}});
    EXPECT_EQ(result.exitCode, 70) << result.err;
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 59})) << result.out;
    EXPECT_EQ(ReadFile(site.dir + "/INDEX.HTM"), site.oldPage);
    EXPECT_NE(result.err.find(": not the scratch listing this pass made: " + c.reason + "\n"),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
