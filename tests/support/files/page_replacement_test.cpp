#include "support/files/page_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/errors/raise.h"
#include "tests/support/files/files_test_support.h"

namespace files_test {
namespace {

using files::Mode;
using files::ReplaceByRename;
using test_tools::Exists;
using test_tools::ListNames;

class PageReplacement : public InTempDir {
 protected:
  struct stat StatOf(const std::string& name, bool follow = true) {
    struct stat st {};
    const int rc = follow ? stat(Path(name).c_str(), &st) : lstat(Path(name).c_str(), &st);
    EXPECT_EQ(rc, 0) << name;
    return st;
  }
};

TEST_F(PageReplacement, CheckDeletableChecksLikeADeleteAndRemovesNothing) {
  Write("index.htm", "page");
  Write("locked.htm", "locked");
  ASSERT_EQ(chmod(Path("locked.htm").c_str(), 0444), 0);
  EXPECT_EQ(RaisedBy([&] { channels_.CheckDeletable("INDEX.HTM"); }), 0);
  EXPECT_EQ(RaisedBy([&] { channels_.CheckDeletable("NONE.HTM"); }), 53);
  EXPECT_EQ(RaisedBy([&] { channels_.CheckDeletable("LOCKED.HTM"); }), 75);
  EXPECT_EQ(RaisedBy([&] { channels_.CheckDeletable("bad+name.htm"); }), 64);
  channels_.OpenChannel("index.htm", 1, Mode::kInput);
  EXPECT_EQ(RaisedBy([&] { channels_.CheckDeletable("INDEX.HTM"); }), 55);
  EXPECT_EQ(ListNames(dir_.path()), (std::vector<std::string>{"index.htm", "locked.htm"}));
}

TEST_F(PageReplacement, TheNewPageTakesThePagesPlaceSpellingAndModeBits) {
  Write("index.htm", "old page");
  ASSERT_EQ(chmod(Path("index.htm").c_str(), 0640), 0);
  Write("tallyup.aaa", "new page");
  ASSERT_EQ(chmod(Path("tallyup.aaa").c_str(), 0600), 0);
  ReplaceByRename(channels_, "tallyup.aaa", "INDEX.HTM");
  EXPECT_EQ(ListNames(dir_.path()), std::vector<std::string>{"index.htm"});
  EXPECT_EQ(Read("index.htm"), "new page");
  EXPECT_EQ(StatOf("index.htm").st_mode & 07777, 0640u);
}

TEST_F(PageReplacement, ThePagesOwnerAndGroupCarryOverWhereTheProcessMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  Write("index.htm", "old page");
  ASSERT_EQ(chown(Path("index.htm").c_str(), 4321, 4322), 0);
  Write("tallyup.aaa", "new page");
  ReplaceByRename(channels_, "tallyup.aaa", "INDEX.HTM");
  EXPECT_EQ(StatOf("index.htm").st_uid, 4321u);
  EXPECT_EQ(StatOf("index.htm").st_gid, 4322u);
}

TEST_F(PageReplacement, ALinkedPageStaysALinkAndItsTargetIsReplaced) {
  test_tools::MakeDirectory(Path("pages"));
  Write("pages/real.htm", "old page");
  ASSERT_EQ(chmod(Path("pages/real.htm").c_str(), 0604), 0);
  ASSERT_EQ(symlink("pages/real.htm", Path("index.htm").c_str()), 0);
  Write("tallyup.aaa", "new page");
  ReplaceByRename(channels_, "tallyup.aaa", "INDEX.HTM");
  EXPECT_TRUE(S_ISLNK(StatOf("index.htm", false).st_mode));
  EXPECT_EQ(Read("pages/real.htm"), "new page");
  EXPECT_EQ(StatOf("pages/real.htm").st_mode & 07777, 0604u);
  EXPECT_FALSE(Exists(Path("tallyup.aaa")));
}

TEST_F(PageReplacement, WithoutAPageTheNewOneIsRenamed) {
  test_tools::MakeDirectory(Path("SUB"));
  Write("tallyup.aaa", "new page");
  ReplaceByRename(channels_, "tallyup.aaa", "SUB\\INDEX.HTM");
  EXPECT_EQ(Read("SUB/INDEX.HTM"), "new page");
}

TEST_F(PageReplacement, AFailedReplacementRemovesNothing) {
  Write("tallyup.aaa", "new page");
  test_tools::MakeDirectory(Path("index.htm"));
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "INDEX.HTM"); }), 58);
  ASSERT_EQ(symlink("nowhere.htm", Path("dangle.htm").c_str()), 0);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "DANGLE.HTM"); }), 58);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "none.aaa", "PAGE.HTM"); }), 53);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "NODIR\\PAGE.HTM"); }), 76);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "nodir\\tallyup.aaa", "PAGE.HTM"); }), 76);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "*.HTM"); }), 64);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "d:PAGE.HTM"); }), 68);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "d:\\PAGE.HTM"); }), 68);
  EXPECT_EQ(Read("tallyup.aaa"), "new page");

  OtherFileSystemDir other(dir_.path());
  if (!other.available()) GTEST_SKIP() << "/dev/shm is not another file system here";
  test_tools::WriteFile(other.path() + "/index.htm", "old page");
  EXPECT_EQ(
      RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", other.DosPrefix() + "INDEX.HTM"); }),
      74);
  EXPECT_EQ(Read("tallyup.aaa"), "new page");
  EXPECT_EQ(test_tools::ReadFile(other.path() + "/index.htm"), "old page");
}

TEST_F(PageReplacement, APageOpenOnAChannelIsNotReplaced) {
  Write("index.htm", "old page");
  Write("tallyup.aaa", "new page");
  channels_.OpenChannel("index.htm", 1, Mode::kInput);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "tallyup.aaa", "INDEX.HTM"); }), 55);
  EXPECT_EQ(RaisedBy([&] { ReplaceByRename(channels_, "INDEX.HTM", "other.htm"); }), 55);
  EXPECT_EQ(Read("index.htm"), "old page");
}

}  // namespace
}  // namespace files_test
