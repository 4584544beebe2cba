#include "host/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "dos/failures.h"
#include "host/directories.h"
#include "host/file_systems.h"
#include "host/posix.h"
#include "tests/tools/test_tools.h"

namespace host {
namespace {

using test_tools::TempDir;

using dos::kAccessDenied;
using dos::kFileNotFound;
using dos::kNotSameDevice;
using dos::kPathNotFound;
using host::Access;
using host::kWorkingDirectory;

// The DOS code of a host failure, or -1 for none.
int CodeOf(host::HostError error) { return error.failed() ? dos::FailureOf(error).code : -1; }

host::Opened Open(const std::string& path, Access access, bool refuseLink = false) {
  host::OpenRequest request{access};
  request.refuseLink = refuseLink;
  return host::OpenFile(kWorkingDirectory, path.c_str(), request);
}

DirectoryHandle Held(const std::string& path) {
  return DirectoryHandle(
      host::OpenDirectory(kWorkingDirectory, path.c_str(), host::DirectoryUse::kNaming).handle);
}

bool IsFileIn(const DirectoryHandle& directory, const std::string& name) {
  host::EntryStatus status;
  return !host::StatusAt(directory.handle(), name.c_str(), host::Links::kNotFollowed, status)
              .failed() &&
         status.kind == host::EntryKind::kFile;
}

TEST(HostFiles, WritingAFileWithoutTheOwnersWriteBitIsDeniedAlsoForRoot) {
  TempDir dir;
  const std::string path = dir / "locked";
  test_tools::WriteFile(path, "keep");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(CodeOf(Open(path, Access::kReadWrite).error), kAccessDenied);
  EXPECT_EQ(CodeOf(Open(path, Access::kWriteOnly).error), kAccessDenied);
  const host::Opened opened = Open(path, Access::kRead);
  ASSERT_TRUE(opened.handle.open());
  char buffer[8];
  std::size_t got = 0;
  EXPECT_FALSE(host::ReadSome(opened.handle, buffer, sizeof buffer, got).failed());
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(host::CloseHandle(opened.handle).failed());
}

TEST(HostFiles, FailuresComeInDosCodes) {
  TempDir dir;
  test_tools::WriteFile(dir / "file", "");
  EXPECT_EQ(CodeOf(Open(dir / "none", Access::kRead).error), kFileNotFound);
  EXPECT_EQ(CodeOf(Open(dir / "file/x", Access::kRead).error), kPathNotFound);
  // A directory opens on the host, but it is no file.
  EXPECT_EQ(CodeOf(Open(dir.path(), Access::kRead).error), kAccessDenied);
  const DirectoryHandle held = Held(dir.path());
  EXPECT_EQ(CodeOf(host::RenameEntry(held.handle(), "none", held.handle(), "new")), kFileNotFound);
  host::EntryStatus none;
  EXPECT_EQ(CodeOf(host::StatusAt(held.handle(), "none", host::Links::kNotFollowed, none)),
            kFileNotFound);
  EXPECT_EQ(CodeOf(host::OpenDirectory(kWorkingDirectory, (dir / "none").c_str(),
                                       host::DirectoryUse::kNaming)
                       .error),
            kFileNotFound);
}

// A file the program makes or writes is never reached through a link.
TEST(HostFiles, LinksAreRefusedWhereTheProgramWritesItsOwnFiles) {
  TempDir dir;
  test_tools::WriteFile(dir / "target", "keep");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_EQ(CodeOf(host::CreateNewFile(kWorkingDirectory, (dir / "link").c_str()).error),
            kAccessDenied);
  EXPECT_EQ(CodeOf(host::CreateNewFile(kWorkingDirectory, (dir / "dangling").c_str()).error),
            kAccessDenied);
  EXPECT_FALSE(test_tools::Exists(dir / "missing"));
  EXPECT_EQ(CodeOf(Open(dir / "link", Access::kReadWrite, true).error), kAccessDenied);
  const DirectoryHandle held = Held(dir.path());
  host::OpenRequest noLink{Access::kRead};
  noLink.refuseLink = true;
  EXPECT_EQ(CodeOf(host::OpenFile(held.handle(), "link", noLink).error), kAccessDenied);
  EXPECT_FALSE(IsFileIn(held, "link"));
  const host::Opened followed = Open(dir / "link", Access::kRead);
  ASSERT_TRUE(followed.handle.open());
  EXPECT_FALSE(host::CloseHandle(followed.handle).failed());
  EXPECT_EQ(test_tools::ReadFile(dir / "target"), "keep");
}

// A new file is made only where nothing stands, and never when another name
// leads to it; the file that stands there is not opened.
TEST(HostFiles, ANewFileIsMadeWhereNothingStandsOrNotAtAll) {
  TempDir dir;
  test_tools::WriteFile(dir / "someone's", "theirs");
  ASSERT_EQ(link((dir / "someone's").c_str(), (dir / "linked").c_str()), 0);
  const auto taken = [](const host::Opened& opened) {
    return !opened.handle.open() && dos::FailureOf(opened.error).fileExists;
  };
  EXPECT_TRUE(taken(host::CreateNewFile(kWorkingDirectory, (dir / "someone's").c_str())));
  EXPECT_TRUE(taken(host::CreateNewFile(kWorkingDirectory, (dir / "linked").c_str())));
  EXPECT_EQ(test_tools::ReadFile(dir / "someone's"), "theirs");
  const host::Opened made = host::CreateNewFile(kWorkingDirectory, (dir / "new").c_str());
  ASSERT_TRUE(made.handle.open());
  struct stat st {};
  ASSERT_EQ(fstat(host::DescriptorOf(made.handle), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_FALSE(host::CloseHandle(made.handle).failed());
}

// A held directory renamed away, and a link to another directory put in its
// place: every relative name still starts in the held one.
TEST(HostFiles, RelativeNamesStartAtTheHeldDirectoryWhateverItsNameLeadsTo) {
  TempDir base;
  test_tools::MakeDirectory(base / "site");
  test_tools::MakeDirectory(base / "other");
  test_tools::WriteFile(base / "site/page", "mine");
  test_tools::WriteFile(base / "other/page", "theirs");
  const DirectoryHandle site = Held(base / "site");
  ASSERT_EQ(rename((base / "site").c_str(), (base / "away").c_str()), 0);
  ASSERT_EQ(symlink("other", (base / "site").c_str()), 0);

  const host::Handle page = host::OpenFile(site.handle(), "page", host::OpenRequest{}).handle;
  char bytes[8] = {};
  std::size_t got = 0;
  EXPECT_FALSE(host::ReadSome(page, bytes, sizeof bytes, got).failed());
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(bytes), "mine");
  host::CloseHandle(page);
  const host::Opened made = host::CreateNewFile(site.handle(), "new");
  ASSERT_TRUE(made.handle.open());
  host::CloseHandle(made.handle);
  EXPECT_TRUE(test_tools::Exists(base / "away/new"));
  EXPECT_FALSE(host::RemoveEntry(site.handle(), "new").failed());
  EXPECT_FALSE(test_tools::Exists(base / "away/new"));
  EXPECT_EQ(test_tools::ReadFile(base / "other/page"), "theirs");
  EXPECT_EQ(test_tools::ListNames(base / "other"), std::vector<std::string>{"page"});
}

// Where a name really stands: links resolved one by one, a relative target
// from the link's own directory.
TEST(HostFiles, AnEntryIsHeldWhereItsLinksLead) {
  TempDir base;
  test_tools::MakeDirectory(base / "site");
  test_tools::MakeDirectory(base / "pages/deep");
  test_tools::WriteFile(base / "pages/deep/real.htm", "");
  ASSERT_EQ(symlink("../pages/hop.htm", (base / "site/index.htm").c_str()), 0);
  ASSERT_EQ(symlink("deep/real.htm", (base / "pages/hop.htm").c_str()), 0);
  const DirectoryHandle site = Held(base / "site");
  const host::Walk walk = HoldEntryAt(site.handle(), "index.htm");
  ASSERT_FALSE(walk.ended());
  const DirectoryHandle held(walk.directory);
  EXPECT_EQ(walk.name, "real.htm");
  EXPECT_TRUE(IsFileIn(held, "real.htm"));
  const DirectoryHandle deep = Held(base / "pages/deep");
  EXPECT_TRUE(SameDirectory(held, deep));

  ASSERT_EQ(symlink("loop", (base / "site/loop").c_str()), 0);
  EXPECT_EQ(CodeOf(HoldEntryAt(site.handle(), "loop").error), kPathNotFound);
}

TEST(HostFiles, ARenameOntoAnotherFileSystemIsNotTheSameDevice) {
  TempDir here;
  TempDir there("/dev/shm");
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(here.path().c_str(), &a), 0);
  ASSERT_EQ(stat(there.path().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is not another file system here";
  test_tools::WriteFile(here / "page", "page");
  EXPECT_EQ(CodeOf(host::RenameEntry(Held(here.path()).handle(), "page",
                                     Held(there.path()).handle(), "page")),
            kNotSameDevice);
  EXPECT_TRUE(test_tools::Exists(here / "page"));
}

TEST(HostFiles, AFullDiskIsAShortWriteNotAFailure) {
  TempDir dir;
  const std::string path = dir / "full";
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{700, 700};
    setrlimit(RLIMIT_FSIZE, &limit);
    const host::Handle handle = host::CreateNewFile(kWorkingDirectory, path.c_str()).handle;
    const std::string bytes(1000, 'b');
    const host::WriteOutcome first = host::WriteEveryByte(handle, bytes.data(), bytes.size());
    const host::WriteOutcome second = host::WriteEveryByte(handle, bytes.data(), bytes.size());
    const bool full = dos::FailureOf(first.error).diskFull && dos::FailureOf(second.error).diskFull;
    _exit(first.stored == 700 && second.stored == 0 ? (full ? 0 : 2) : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test_tools::ReadFile(path).size(), 700u);
}

TEST(HostFiles, OwnerModeAndAttributesGoOverToAnotherFile) {
  TempDir dir;
  test_tools::WriteFile(dir / "page", "");
  test_tools::WriteFile(dir / "new", "");
  ASSERT_EQ(chmod((dir / "page").c_str(), 0604), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "page").c_str(), 4321, 4322), 0);
  }
  const bool attributes = setxattr((dir / "page").c_str(), "user.kept", "yes", 3, 0) == 0;
  setxattr((dir / "new").c_str(), "user.dropped", "no", 2, 0);
  const host::Handle from = Open(dir / "page", Access::kRead).handle;
  const host::Handle to = Open(dir / "new", Access::kRead).handle;
  bool carried = false;
  EXPECT_FALSE(CarryAttributes(from, to, carried).failed());
  EXPECT_TRUE(carried);
  host::CloseHandle(from);
  host::CloseHandle(to);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr((dir / "new").c_str(), "user.kept", value, sizeof value), 3);
    EXPECT_LT(getxattr((dir / "new").c_str(), "user.dropped", value, sizeof value), 0);
  }
}

}  // namespace
}  // namespace host
