#include "support/files/page_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <functional>

#include "support/errors/raise.h"
#include "tests/support/files/files_test_support.h"
#include "tests/tools/access_acl.h"

namespace files_test {
namespace {

using files::Mode;
using test_tools::Exists;
using test_tools::ListNames;

using test_tools::AccessAcl;
constexpr std::uint32_t kUserObject = test_tools::kAclUserObject, kUser = test_tools::kAclUser,
                        kGroupObject = test_tools::kAclGroupObject, kMask = test_tools::kAclMask,
                        kOther = test_tools::kAclOther, kNoId = test_tools::kAclNoId;

class PageReplacement : public InTempDir {
 protected:
  struct stat StatOf(const std::string& name, bool follow = true) {
    struct stat st {};
    const int rc = follow ? stat(Path(name).c_str(), &st) : lstat(Path(name).c_str(), &st);
    EXPECT_EQ(rc, 0) << name;
    return st;
  }

  // What a run does with the page: opens it and holds it, writes the new
  // page and holds that, closes both.
  void ReadAndWrite(const std::string& pageName, const std::string& newLine) {
    channels_.OpenChannel(pageName, 1, Mode::kInput);
    replacement_.HoldPage(channels_, 1, pageName);
    channels_.OpenChannel("tallyup.aaa", 2, Mode::kAppend);
    replacement_.HoldTemporaryPage(channels_, 2, "tallyup.aaa");
    channels_.WriteLine(2, newLine);
    channels_.CloseAll();
  }

  int Replace(const std::string& pageName) {
    return RaisedBy([&] {
      replacement_.CheckPageUnchanged();
      replacement_.Replace(channels_, "tallyup.aaa", pageName);
    });
  }

  files::PageReplacement replacement_;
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
  ReadAndWrite("INDEX.HTM", "new page");
  EXPECT_EQ(Replace("INDEX.HTM"), 0);
  EXPECT_EQ(ListNames(dir_.path()), std::vector<std::string>{"index.htm"});
  EXPECT_EQ(Read("index.htm"), "new page\r\n");
  EXPECT_EQ(StatOf("index.htm").st_mode & 07777, 0640u);
}

TEST_F(PageReplacement, ThePagesOwnerAndGroupCarryOverWhereTheProcessMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  Write("index.htm", "old page");
  ASSERT_EQ(chown(Path("index.htm").c_str(), 4321, 4322), 0);
  ReadAndWrite("INDEX.HTM", "new page");
  EXPECT_EQ(Replace("INDEX.HTM"), 0);
  EXPECT_EQ(StatOf("index.htm").st_uid, 4321u);
  EXPECT_EQ(StatOf("index.htm").st_gid, 4322u);
}

TEST_F(PageReplacement, ALinkedPageStaysALinkAndItsFileIsReplaced) {
  test_tools::MakeDirectory(Path("pages"));
  Write("pages/real.htm", "old page");
  ASSERT_EQ(chmod(Path("pages/real.htm").c_str(), 0604), 0);
  ASSERT_EQ(symlink("pages/real.htm", Path("index.htm").c_str()), 0);
  ReadAndWrite("INDEX.HTM", "new page");
  EXPECT_EQ(Replace("INDEX.HTM"), 0);
  EXPECT_TRUE(S_ISLNK(StatOf("index.htm", false).st_mode));
  EXPECT_EQ(Read("pages/real.htm"), "new page\r\n");
  EXPECT_EQ(StatOf("pages/real.htm").st_mode & 07777, 0604u);
  EXPECT_FALSE(Exists(Path("tallyup.aaa")));
}

// The link was resolved when the page was opened: pointing it elsewhere
// afterwards sends the replacement nowhere else.
TEST_F(PageReplacement, ALinkTurnedElsewhereAfterTheOpenDoesNotMoveTheReplacement) {
  test_tools::MakeDirectory(Path("pages"));
  Write("pages/real.htm", "old page");
  Write("pages/other.htm", "someone else's");
  ASSERT_EQ(symlink("pages/real.htm", Path("index.htm").c_str()), 0);
  ReadAndWrite("INDEX.HTM", "new page");
  ASSERT_EQ(unlink(Path("index.htm").c_str()), 0);
  ASSERT_EQ(symlink("pages/other.htm", Path("index.htm").c_str()), 0);
  EXPECT_EQ(Replace("INDEX.HTM"), 0);
  EXPECT_EQ(Read("pages/real.htm"), "new page\r\n");
  EXPECT_EQ(Read("pages/other.htm"), "someone else's");
}

TEST_F(PageReplacement, APageChangedAfterItWasOpenedStaysAndTheNewPageWaits) {
  using test_tools::WriteFile;
  const struct {
    const char* why;
    std::function<void(const std::string& page)> change;
    std::string pageAfter;
  } cases[] = {
      {.why = "rewritten in place, another size",
       .change = [](const std::string& page) { WriteFile(page, "an upload"); },
       .pageAfter = "an upload"},
      {.why = "rewritten in place, the same size, later",
       .change =
           [](const std::string& page) {
             WriteFile(page, "new page");
             const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, page.c_str(), later, 0), 0);
           },
       .pageAfter = "new page"},
      {.why = "rewritten in place, the same size, its modification time put back",
       .change =
           [](const std::string& page) {
             struct stat before {};
             ASSERT_EQ(stat(page.c_str(), &before), 0);
             WriteFile(page, "new page");
             const timespec back[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, page.c_str(), back, 0), 0);
           },
       .pageAfter = "new page"},
      {.why = "replaced by a rename",
       .change =
           [](const std::string& page) {
             WriteFile(page + ".upload", "uploaded");
             ASSERT_EQ(rename((page + ".upload").c_str(), page.c_str()), 0);
           },
       .pageAfter = "uploaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    unlink(Path("tallyup.aaa").c_str());
    Write("index.htm", "old page");
    files::Channels channels;
    files::PageReplacement replacement;
    channels.OpenChannel("INDEX.HTM", 1, Mode::kInput);
    replacement.HoldPage(channels, 1, "INDEX.HTM");
    channels.OpenChannel("tallyup.aaa", 2, Mode::kAppend);
    replacement.HoldTemporaryPage(channels, 2, "tallyup.aaa");
    channels.WriteLine(2, "new page");
    channels.CloseAll();
    c.change(Path("index.htm"));
    EXPECT_EQ(RaisedBy([&] { replacement.CheckPageUnchanged(); }), 70);
    EXPECT_EQ(Read("index.htm"), c.pageAfter);
    EXPECT_EQ(Read("tallyup.aaa"), "new page\r\n");
  }
}

// Whatever takes the temporary page's name after the run made it is not
// put in the page's place.
TEST_F(PageReplacement, ATemporaryPageSwappedForAnotherFileOrALinkIsNotUsed) {
  Write("index.htm", "old page");
  Write("victim", "keep me");
  ASSERT_EQ(chmod(Path("victim").c_str(), 0600), 0);
  ReadAndWrite("INDEX.HTM", "new page");
  ASSERT_EQ(rename(Path("tallyup.aaa").c_str(), Path("moved.aaa").c_str()), 0);
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("tallyup.aaa").c_str()), 0);
  EXPECT_EQ(Replace("INDEX.HTM"), 70);
  ASSERT_EQ(unlink(Path("tallyup.aaa").c_str()), 0);
  Write("tallyup.aaa", "someone's page\r\n");
  EXPECT_EQ(Replace("INDEX.HTM"), 70);
  EXPECT_EQ(Read("index.htm"), "old page");
  EXPECT_EQ(Read("victim"), "keep me");
  EXPECT_EQ(StatOf("victim").st_mode & 07777, 0600u);
  EXPECT_TRUE(S_ISREG(StatOf("index.htm", false).st_mode));
}

TEST_F(PageReplacement, AFailedReplacementRemovesNothing) {
  Write("index.htm", "old page");
  ReadAndWrite("INDEX.HTM", "new page");
  EXPECT_EQ(RaisedBy([&] { replacement_.Replace(channels_, "none.aaa", "INDEX.HTM"); }), 53);
  EXPECT_EQ(RaisedBy([&] { replacement_.Replace(channels_, "tallyup.aaa", "NODIR\\INDEX.HTM"); }),
            76);
  EXPECT_EQ(RaisedBy([&] { replacement_.Replace(channels_, "nodir\\tallyup.aaa", "INDEX.HTM"); }),
            76);
  EXPECT_EQ(RaisedBy([&] { replacement_.Replace(channels_, "tallyup.aaa", "*.HTM"); }), 64);
  EXPECT_EQ(RaisedBy([&] { replacement_.Replace(channels_, "tallyup.aaa", "d:INDEX.HTM"); }), 68);
  channels_.OpenChannel("index.htm", 1, Mode::kInput);
  EXPECT_EQ(RaisedBy([&] { replacement_.Replace(channels_, "tallyup.aaa", "INDEX.HTM"); }), 55);
  channels_.CloseAll();
  EXPECT_EQ(Read("tallyup.aaa"), "new page\r\n");
  EXPECT_EQ(Read("index.htm"), "old page");
}

TEST_F(PageReplacement, OnAnotherFileSystemTheRenameIs74AndBothPagesStay) {
  OtherFileSystemDir other(dir_.path());
  if (!other.available()) GTEST_SKIP() << "/dev/shm is not another file system here";
  test_tools::WriteFile(other.path() + "/index.htm", "old page");
  ReadAndWrite(other.DosPrefix() + "INDEX.HTM", "new page");
  EXPECT_EQ(Replace(other.DosPrefix() + "INDEX.HTM"), 74);
  EXPECT_EQ(Read("tallyup.aaa"), "new page\r\n");
  EXPECT_EQ(test_tools::ReadFile(other.path() + "/index.htm"), "old page");
}

// The page's extended attributes go with it: its own user attributes, and
// its access ACL, which also gives the group bits their meaning (the mask).
TEST_F(PageReplacement, ThePagesAttributesAndAclGoWithIt) {
  Write("index.htm", "old page");
  const std::string acl = AccessAcl({{kUserObject, 6, kNoId},
                                     {kUser, 6, 65534},
                                     {kGroupObject, 4, kNoId},
                                     {kMask, 6, kNoId},
                                     {kOther, 4, kNoId}});
  if (setxattr(Path("index.htm").c_str(), "user.origin", "upload", 6, 0) != 0 ||
      setxattr(Path("index.htm").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
          0) {
    GTEST_SKIP() << "the file system keeps no user attributes or ACLs here";
  }
  ReadAndWrite("INDEX.HTM", "new page");
  EXPECT_EQ(Replace("INDEX.HTM"), 0);
  char value[64] = {};
  EXPECT_EQ(getxattr(Path("index.htm").c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_EQ(std::string(value, 6), "upload");
  std::string got(256, '\0');
  const ssize_t size =
      getxattr(Path("index.htm").c_str(), "system.posix_acl_access", got.data(), got.size());
  ASSERT_GT(size, 0);
  got.resize(static_cast<std::size_t>(size));
  EXPECT_EQ(got, acl);
  EXPECT_EQ(StatOf("index.htm").st_mode & 07777, 0664u) << "the group bits are the mask";
}

// An ACL the new page took from its directory's default ACL, which the
// page did not have, is taken away: it would give others access.
TEST_F(PageReplacement, AnAclThePageLacksIsTakenFromTheNewPage) {
  Write("index.htm", "old page");
  ASSERT_EQ(chmod(Path("index.htm").c_str(), 0600), 0);
  const std::string inherited = AccessAcl({{kUserObject, 7, kNoId},
                                           {kUser, 7, 65534},
                                           {kGroupObject, 7, kNoId},
                                           {kMask, 7, kNoId},
                                           {kOther, 0, kNoId}});
  if (setxattr(dir_.path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(),
               0) != 0) {
    GTEST_SKIP() << "the file system keeps no ACLs here";
  }
  ReadAndWrite("INDEX.HTM", "new page");
  ASSERT_GT(getxattr(Path("tallyup.aaa").c_str(), "system.posix_acl_access", nullptr, 0), 0)
      << "the new page inherited an ACL";
  EXPECT_EQ(Replace("INDEX.HTM"), 0);
  EXPECT_LT(getxattr(Path("index.htm").c_str(), "system.posix_acl_access", nullptr, 0), 0);
  EXPECT_EQ(StatOf("index.htm").st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace files_test
