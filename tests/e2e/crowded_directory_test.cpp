// The scratch listing's lookups in a working directory full of other
// files, where the host is asked for each spelling of the name instead of
// the directory being read: what a run finds, deletes and counts is the
// same as in a directory of a few files, whatever else happens there.

#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/site.h"

namespace {

using e2e::ListSection;
using test_tools::Exists;
using test_tools::ListNames;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

// Enough other names for a directory of ext4 or tmpfs to be asked for each
// spelling of an eight-letter name.
constexpr int kCrowd = 700;

const std::vector<std::string> kCounted = {"Two: 2 files", "Three: 3 files", "Total: 5 files"};

void MakeSite(const TempDir& site, int others) {
  e2e::Fill(site / "two", 2);
  e2e::Fill(site / "three", 3);
  e2e::Fill(site.path(), others, "other-page-");
  WriteFile(
      site / "index.dat",
      e2e::ListFile("Total:", "files", {{"Two:", "two", "files"}, {"Three:", "three", "files"}}));
  WriteFile(site / "index.htm", e2e::Page({"<UL>"}, {"old"}, {"</UL>"}));
}

// Ends the other process however the test ends.
struct ChurnGuard {
  pid_t pid;
  ~ChurnGuard() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

std::vector<std::string> SpellingsOfTheScratchListing(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : ListNames(dir)) {
    if (name.size() == 8 && strcasecmp(name.c_str(), "spit.dog") == 0) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// An old scratch listing in any spelling is deleted and never counted;
// names that only look like it are left alone. Two spellings at once: the
// delete removes the exact one, the other is found before anything is
// counted. A small directory and a crowded one give the same runs.
TEST(CrowdedDirectory, AnOldScratchListingIsFoundWhateverItsSpellingAndTheDirectory) {
  struct Case {
    std::vector<std::string> old;  // spellings of the scratch listing already there
    bool stops;
  };
  const std::vector<Case> cases = {
      {.old = {"spit.dog"}, .stops = false},
      {.old = {"SPIT.DOG"}, .stops = false},
      {.old = {"sPiT.DoG"}, .stops = false},
      {.old = {"Spit.dog"}, .stops = false},
      {.old = {"SPIT.DOG", "spit.dog"}, .stops = true},
      {.old = {"SPIT.DOG", "Spit.Dog"}, .stops = true},
  };
  for (const int others : {0, kCrowd}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(others) + " other files, " + c.old.front() +
                   (c.old.size() > 1 ? " and " + c.old.back() : ""));
      TempDir site;
      MakeSite(site, others);
      for (const std::string& name : c.old) WriteFile(site / name, "stale\r\nlines\r\n---\r\n");
      for (const char* lookalike : {"spit.do", "spit.dogs", "spit_dog", "SPIT.DOGX"}) {
        WriteFile(site / lookalike, "not the scratch listing\r\n");
      }
      const auto result = e2e::RunTallyup(site.path(), {"index"});
      if (c.stops) {
        EXPECT_EQ(e2e::ErrorShown(result.out), (std::pair{75, 54})) << result.out;
        EXPECT_EQ(ListSection(ReadFile(site / "index.htm")), std::vector<std::string>{"old"});
      } else {
        ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
        EXPECT_EQ(ListSection(ReadFile(site / "index.htm")), kCounted);
        // The old one deleted first, the run's own removed at its end.
        EXPECT_EQ(SpellingsOfTheScratchListing(site.path()), std::vector<std::string>{});
      }
      for (const char* lookalike : {"spit.do", "spit.dogs", "spit_dog", "SPIT.DOGX"}) {
        EXPECT_EQ(ReadFile(site / lookalike), "not the scratch listing\r\n") << lookalike;
      }
    }
  }
}

// Another process keeps adding and removing files in the working directory
// (and names that differ from the scratch listing's in one byte), so that
// it is now small, now crowded: no lookup is remembered from one moment to
// the next, and every run counts exactly.
TEST(CrowdedDirectory, AWorkingDirectoryChangingUnderTheRunsNeverChangesACount) {
  TempDir site;
  MakeSite(site, kCrowd / 2);
  const pid_t churn = fork();
  ASSERT_GE(churn, 0);
  if (churn == 0) {
    for (unsigned round = 0;; ++round) {
      for (int i = 0; i < kCrowd; ++i) {
        const std::string name = site / ("churn-" + std::to_string(i));
        if (round % 2 == 0) {
          WriteFile(name, "");
        } else {
          unlink(name.c_str());
        }
      }
      WriteFile(site / (round % 2 ? "SPIT.DOX" : "SPIT.DO"), "x\r\n");
      unlink((site / (round % 2 ? "SPIT.DO" : "SPIT.DOX")).c_str());
    }
  }
  {
    const ChurnGuard guard{churn};
    int runs = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end && !testing::Test::HasFailure()) {
      const auto result = e2e::RunTallyup(site.path(), {"index"});
      ++runs;
      ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
      EXPECT_EQ(ListSection(ReadFile(site / "index.htm")), kCounted);
    }
    EXPECT_GT(runs, 5);
  }
  // Each run removed its own at its end.
  EXPECT_EQ(SpellingsOfTheScratchListing(site.path()), std::vector<std::string>{});
}

}  // namespace
