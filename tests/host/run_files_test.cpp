// The run's own files removed at its end: only what is still the run's own
// goes, whatever else stands under the name.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "host/directories.h"
#include "host/files.h"
#include "tests/tools/test_tools.h"

namespace host {
namespace {

using test_tools::Exists;
using test_tools::TempDir;
using test_tools::WriteFile;

host::FileIdentity IdentityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

DirectoryHandle Held(const std::string& path) {
  return DirectoryHandle(
      host::OpenDirectory(host::kWorkingDirectory, path.c_str(), host::DirectoryUse::kNaming)
          .handle);
}

TEST(RunFiles, OnlyAFileThatIsStillTheRunsOwnIsRemoved) {
  const struct {
    const char* why;
    std::function<void(const TempDir&)> make;
    bool removed;
    bool known = false;     // the run knows which file it made
    bool isPage = false;    // the file is the page
    bool rootOnly = false;  // needs root to give the file to another user
  } cases[] = {
      {.why = "the run's own file",
       .make = [](const TempDir& d) { WriteFile(d / "spit.dog", "x"); },
       .removed = true},
      {.why = "the very file the run made",
       .make = [](const TempDir& d) { WriteFile(d / "spit.dog", "x"); },
       .removed = true,
       .known = true},
      {.why = "a link, and what it leads to stays",
       .make =
           [](const TempDir& d) {
             WriteFile(d / "target", "x");
             ASSERT_EQ(symlink("target", (d / "spit.dog").c_str()), 0);
           },
       .removed = false},
      {.why = "a file with another name besides",
       .make =
           [](const TempDir& d) {
             WriteFile(d / "spit.dog", "x");
             ASSERT_EQ(link((d / "spit.dog").c_str(), (d / "other").c_str()), 0);
           },
       .removed = false},
      {.why = "a read-only file",
       .make =
           [](const TempDir& d) {
             WriteFile(d / "spit.dog", "x");
             ASSERT_EQ(chmod((d / "spit.dog").c_str(), 0444), 0);
           },
       .removed = false},
      {.why = "a directory",
       .make = [](const TempDir& d) { test_tools::MakeDirectory(d / "spit.dog"); },
       .removed = false},
      {.why = "the page itself",
       .make = [](const TempDir& d) { WriteFile(d / "spit.dog", "x"); },
       .removed = false,
       .isPage = true},
      {.why = "another user's file",
       .make =
           [](const TempDir& d) {
             WriteFile(d / "spit.dog", "x");
             ASSERT_EQ(chown((d / "spit.dog").c_str(), 1234, 1234), 0);
           },
       .removed = false,
       .rootOnly = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.rootOnly && geteuid() != 0) continue;
    TempDir dir;
    c.make(dir);
    const DirectoryHandle held = Held(dir.path());
    const host::FileIdentity identity = IdentityOf(dir / "spit.dog");
    if (c.isPage) KeepFile(identity);
    OwnRunFile(RunFile::kScratchListing, held.handle(), "spit.dog", c.known ? &identity : nullptr);
    RemoveRunFiles();
    KeepFile({});
    EXPECT_EQ(!Exists(dir / "spit.dog"), c.removed);
    if (!c.removed) {
      struct stat st {};
      EXPECT_EQ(lstat((dir / "spit.dog").c_str(), &st), 0) << "still there";
    }
    if (Exists(dir / "target")) {
      EXPECT_EQ(test_tools::ReadFile(dir / "target"), "x");
    }
  }
}

// The file the run made, replaced under its name by another of the run's
// user's: the other stays. Once removed, or disowned, nothing more goes.
TEST(RunFiles, AnotherFileUnderTheNameStaysAndNothingIsRemovedTwice) {
  TempDir dir;
  const DirectoryHandle held = Held(dir.path());
  WriteFile(dir / "tallyup.aaa", "made");
  const host::FileIdentity made = IdentityOf(dir / "tallyup.aaa");
  OwnRunFile(RunFile::kTemporaryPage, held.handle(), "tallyup.aaa", &made);
  ASSERT_EQ(rename((dir / "tallyup.aaa").c_str(), (dir / "kept").c_str()), 0);
  WriteFile(dir / "tallyup.aaa", "another");
  RemoveRunFiles();
  EXPECT_EQ(test_tools::ReadFile(dir / "tallyup.aaa"), "another");

  OwnRunFile(RunFile::kScratchListing, held.handle(), "spit.dog");
  WriteFile(dir / "spit.dog", "x");
  RemoveRunFiles();
  EXPECT_FALSE(Exists(dir / "spit.dog"));
  WriteFile(dir / "spit.dog", "made after the end");
  RemoveRunFiles();
  EXPECT_TRUE(Exists(dir / "spit.dog")) << "the run owns nothing any more";

  OwnRunFile(RunFile::kScratchListing, held.handle(), "spit.dog");
  DisownRunFile(RunFile::kScratchListing);
  RemoveRunFiles();
  EXPECT_TRUE(Exists(dir / "spit.dog"));
}

}  // namespace
}  // namespace host
