// Paths walked over the run's own ground, on real directories and links of
// other users (made by root): where each walk ends, what it holds, and why
// it stops.

#include "host/rights.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/files.h"
#include "host/posix.h"
#include "tests/tools/access_acl.h"
#include "tests/tools/test_tools.h"

namespace {

using host::LastLink;
using host::Trespass;
using test_tools::TempDir;

constexpr unsigned kOther = 1234;
constexpr unsigned kRunUser = 4321;

// The rules of a run of root's as `user`, for one test.
class RootsRules {
 public:
  explicit RootsRules(unsigned user) : saved_(host::CurrentGroundRules()) {
    host::GroundRules rules;
    rules.user = user;
    rules.links = true;
    rules.directories = true;
    host::SetGroundRules(rules);
  }
  ~RootsRules() { host::SetGroundRules(saved_); }

 private:
  host::GroundRules saved_;
};

void Link(const std::string& target, const std::string& path, unsigned owner) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

void Directory(const std::string& path, unsigned owner, mode_t mode) {
  test_tools::MakeDirectory(path);
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The inode of what a held directory holds, to compare with a path's.
ino_t InodeOf(host::Handle handle) {
  struct stat st {};
  EXPECT_EQ(fstat(host::DescriptorOf(handle), &st), 0);
  return st.st_ino;
}
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

TEST(PathWalk, EndsAtTheFirstStepOffTheRunsGround) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give entries to other users";
  TempDir dir;
  const std::string d = dir.path();
  Directory(d + "/own", kRunUser, 0777);  // the run's user's, whoever may write it
  Directory(d + "/own/sub", 0, 0755);
  test_tools::WriteFile(d + "/own/sub/file", "");
  Directory(d + "/theirs", kOther, 0755);
  Directory(d + "/sticky", 0, 01777);
  Directory(d + "/masked", 0, 0755);
  const std::string maskedAcl =
      test_tools::AccessAcl({{test_tools::kAclUserObject, 7, test_tools::kAclNoId},
                             {test_tools::kAclUser, 7, kOther},
                             {test_tools::kAclGroupObject, 5, test_tools::kAclNoId},
                             {test_tools::kAclMask, 5, test_tools::kAclNoId},
                             {test_tools::kAclOther, 5, test_tools::kAclNoId}});
  const bool acls = setxattr((d + "/masked").c_str(), "system.posix_acl_access", maskedAcl.data(),
                             maskedAcl.size(), 0) == 0;
  Link("own/sub", d + "/ownLink", kRunUser);
  Link("own/sub", d + "/theirLink", kOther);
  Link("loop2", d + "/loop1", 0);
  Link("loop1", d + "/loop2", 0);
  Link("..", d + "/own/sub/up", 0);

  const struct {
    const char* why;
    const char* path;
    LastLink last;
    Trespass trespass;  // kNone: reached
    const char* at;     // the refused entry, under the directory
    int error;          // or the host's
    const char* holds;  // what the walk holds, under the directory
    const char* name;
  } cases[] = {
      {.why = "the run's user's directory that anyone may write",
       .path = "own/sub/file",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "own/sub",
       .name = "file"},
      {.why = "another user's directory",
       .path = "theirs/x",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kDirectoryOwner,
       .at = "theirs",
       .error = 0,
       .holds = nullptr,
       .name = nullptr},
      {.why = "a directory named last is not gone through",
       .path = "theirs",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "",
       .name = "theirs"},
      {.why = "...but is with a dot behind it",
       .path = "theirs/.",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kDirectoryOwner,
       .at = "theirs",
       .error = 0,
       .holds = nullptr,
       .name = nullptr},
      {.why = "root's directory that anyone may write, sticky or not",
       .path = "sticky/x",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kOthersMayWrite,
       .at = "sticky",
       .error = 0,
       .holds = nullptr,
       .name = nullptr},
      {.why = "the run's user's link",
       .path = "ownLink/file",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "own/sub",
       .name = "file"},
      {.why = "another user's link on the way",
       .path = "theirLink/file",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kLinkOwner,
       .at = "theirLink",
       .error = 0,
       .holds = nullptr,
       .name = nullptr},
      {.why = "another user's link as the last component, not followed",
       .path = "theirLink",
       .last = LastLink::kNotFollowed,
       .trespass = Trespass::kLinkOwner,
       .at = "theirLink",
       .error = 0,
       .holds = nullptr,
       .name = nullptr},
      {.why = "the run's user's link as the last component, not followed",
       .path = "ownLink",
       .last = LastLink::kNotFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "",
       .name = "ownLink"},
      {.why = "a link that climbs, from its own directory",
       .path = "own/sub/up/sub/file",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "own/sub",
       .name = "file"},
      {.why = "a missing last component is held by its directory",
       .path = "own/none",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "own",
       .name = "none"},
      {.why = "a missing directory on the way",
       .path = "none/x",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = ENOENT,
       .holds = nullptr,
       .name = nullptr},
      {.why = "a file on the way",
       .path = "own/sub/file/x",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = ENOTDIR,
       .holds = nullptr,
       .name = nullptr},
      {.why = "links in a loop",
       .path = "loop1",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = ELOOP,
       .holds = nullptr,
       .name = nullptr},
      {.why = "an ACL whose mask keeps its named user from writing",
       .path = "masked/x",
       .last = LastLink::kFollowed,
       .trespass = Trespass::kNone,
       .at = nullptr,
       .error = 0,
       .holds = "masked",
       .name = "x"},
  };
  const RootsRules rules(kRunUser);
  const std::string canonical = std::filesystem::canonical(d);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (std::string(c.path).starts_with("masked") && !acls) continue;
    host::Walk walk = host::WalkPath(host::kWorkingDirectory, (d + "/" + c.path).c_str(), c.last);
    EXPECT_EQ(walk.refusal.trespass, c.trespass);
    EXPECT_EQ(walk.error.code, c.error);
    if (c.at != nullptr) {
      EXPECT_EQ(std::string(walk.refusal.path), canonical + "/" + c.at);
    }
    if (c.holds == nullptr) {
      EXPECT_FALSE(walk.directory.open());
      continue;
    }
    ASSERT_TRUE(walk.directory.open());
    EXPECT_EQ(InodeOf(walk.directory), InodeOf(d + "/" + c.holds));
    EXPECT_EQ(std::string(walk.name), c.name);
    host::CloseHandle(walk.directory);
  }
}

}  // namespace
