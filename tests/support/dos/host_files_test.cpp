/*
 * Runs the file calls that throw on real temporary directories and checks what they leave on the
 * disk. A failure arrives as a host::DosError, which CodeThrownBy turns into a plain code to
 * compare; outcomes that are expected, such as a taken name in CreateNew or a missing one in
 * StatusIn, come back as an empty optional instead. Most names are given relative to a base,
 * either the working directory or a directory held open. File handles are closed by hand in the
 * tests, while a DirectoryHandle is left to its own lifetime.
 */
#include "support/dos/host_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>

#include "support/dos/common/host_failures.h"
#include "support/dos/common/host_handle_posix.h"
#include "support/dos/file_attributes.h"
#include "support/dos/held_files.h"
#include "tests/tools/test_tools.h"

namespace dos {
namespace {

using test_tools::TempDir;

using host::Access;
using host::kAccessDenied;
using host::kFileNotFound;
using host::kNotSameDevice;
using host::kPathNotFound;
using host::kWorkingDirectory;

// A failed open throws before .handle is reached, so a returned handle is an open one. Links are
// followed unless refuseLink is set.
host::Handle Open(const std::string& path, Access access, bool refuseLink = false) {
  host::OpenRequest request{access};
  request.refuseLink = refuseLink;
  return OpenExisting(kWorkingDirectory, path, request).handle;
}

bool IsFileIn(const DirectoryHandle& directory, const std::string& name) {
  // A missing name gives no status, and a link is reported as a link and not as its target, so
  // both answer false.
  const auto status = StatusIn(directory, name);
  return status && status->kind == host::EntryKind::kFile;
}

// The DOS code of the DosError `action` threw, or -1 when it threw none.
int CodeThrownBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const host::DosError& error) {
    return error.failure.code;
  }
  return -1;
}

TEST(HostFiles, WritingAFileWithoutTheOwnersWriteBitIsDeniedAlsoForRoot) {
  TempDir dir;
  const std::string path = dir / "locked";
  test_tools::WriteFile(path, "keep");
  // Root passes the host's permission check whatever the mode says, and removing a file needs
  // write access to its directory only. The denials below therefore have to come from a look at
  // the owner's write bit.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(CodeThrownBy([&] { Open(path, Access::kReadWrite); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { Open(path, Access::kWriteOnly); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { RemoveFile(kWorkingDirectory, path); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { CheckRemovable(kWorkingDirectory, path); }), kAccessDenied);
  const host::Handle handle = Open(path, Access::kRead);
  char buffer[8];
  // The buffer has room for 8 bytes and the file holds 4: a short read returns what there was and
  // is no failure.
  EXPECT_EQ(ReadSome(handle, buffer, sizeof buffer), 4u);
  EXPECT_TRUE(CloseFile(handle));
}

TEST(HostFiles, FailuresComeInDosCodes) {
  TempDir dir;
  test_tools::WriteFile(dir / "file", "");
  EXPECT_EQ(CodeThrownBy([&] { Open(dir / "none", Access::kRead); }), kFileNotFound);
  // A plain file used as a directory on the way is a path not found, unlike the missing last name
  // above.
  EXPECT_EQ(CodeThrownBy([&] { Open(dir / "file/x", Access::kRead); }), kPathNotFound);
  // A directory opens on the host, but it is no file.
  EXPECT_EQ(CodeThrownBy([&] { Open(dir.path(), Access::kRead); }), kAccessDenied);
  const DirectoryHandle held = OpenDirectoryAt(kWorkingDirectory, dir.path());
  EXPECT_EQ(CodeThrownBy([&] { RenameBetween(held, "none", held, "new"); }), kFileNotFound);
  // Asking for the status of a missing name is an ordinary question, answered with an empty
  // optional; only the calls that need the entry throw.
  EXPECT_FALSE(StatusIn(held, "none"));
  EXPECT_EQ(CodeThrownBy([&] { OpenDirectoryAt(kWorkingDirectory, dir / "none"); }), kFileNotFound);
}

// A file the program makes or writes is never reached through a link.
TEST(HostFiles, LinksAreRefusedWhereTheProgramWritesItsOwnFiles) {
  TempDir dir;
  test_tools::WriteFile(dir / "target", "keep");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  // An open that creates through a dangling link would make the link's target. That is why the
  // missing file is looked for afterwards.
  ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_EQ(CodeThrownBy([&] { CreateNew(kWorkingDirectory, dir / "link"); }), kAccessDenied);
  EXPECT_EQ(CodeThrownBy([&] { CreateNew(kWorkingDirectory, dir / "dangling"); }), kAccessDenied);
  EXPECT_FALSE(test_tools::Exists(dir / "missing"));
  EXPECT_EQ(CodeThrownBy([&] { Open(dir / "link", Access::kReadWrite, true); }), kAccessDenied);
  const DirectoryHandle held = OpenDirectoryAt(kWorkingDirectory, dir.path());
  // OpenFileIn refuses the link without being told to, while the plain open further down follows
  // it to the target.
  EXPECT_EQ(CodeThrownBy([&] { OpenFileIn(held, "link", Access::kRead); }), kAccessDenied);
  EXPECT_FALSE(IsFileIn(held, "link"));
  const host::Handle followed = Open(dir / "link", Access::kRead);
  EXPECT_TRUE(CloseFile(followed));
  EXPECT_EQ(test_tools::ReadFile(dir / "target"), "keep");
}

// A new file is made only where nothing stands, and never when another name
// leads to it; the file that stands there is not opened.
TEST(HostFiles, ANewFileIsMadeWhereNothingStandsOrNotAtAll) {
  TempDir dir;
  test_tools::WriteFile(dir / "someone's", "theirs");
  ASSERT_EQ(link((dir / "someone's").c_str(), (dir / "linked").c_str()), 0);
  // A plain file in the way gives an empty result and no exception, unlike the links in the test
  // before.
  EXPECT_FALSE(CreateNew(kWorkingDirectory, dir / "someone's"));
  EXPECT_FALSE(CreateNew(kWorkingDirectory, dir / "linked"));
  EXPECT_EQ(test_tools::ReadFile(dir / "someone's"), "theirs");
  const std::optional<OpenFile> made = CreateNew(kWorkingDirectory, dir / "new");
  ASSERT_TRUE(made);
  struct stat st {};
  // The status is taken from the descriptor, so it describes the file that was made and not
  // whatever the name leads to by now.
  ASSERT_EQ(fstat(host::DescriptorOf(made->handle), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_TRUE(CloseFile(made->handle));
}

// A held directory renamed away, and a link to another directory put in its
// place: every relative name still starts in the held one.
TEST(HostFiles, RelativeNamesStartAtTheHeldDirectoryWhateverItsNameLeadsTo) {
  TempDir base;
  test_tools::MakeDirectory(base / "site");
  test_tools::MakeDirectory(base / "other");
  test_tools::WriteFile(base / "site/page", "mine");
  test_tools::WriteFile(base / "other/page", "theirs");
  const DirectoryHandle site = OpenDirectoryAt(kWorkingDirectory, base / "site");
  ASSERT_EQ(rename((base / "site").c_str(), (base / "away").c_str()), 0);
  // From here on the path base/site leads to other, while the handle still means the directory now
  // called away. A call that went back to the path would read "theirs".
  ASSERT_EQ(symlink("other", (base / "site").c_str()), 0);

  const host::Handle page = OpenExisting(site.handle(), "page", host::OpenRequest{}).handle;
  // Zeroed, so that the 4 bytes read are followed by a terminator and can be compared as a string.
  char bytes[8] = {};
  EXPECT_EQ(ReadSome(page, bytes, sizeof bytes), 4u);
  EXPECT_EQ(std::string(bytes), "mine");
  CloseQuietly(page);
  const std::optional<OpenFile> made = CreateNew(site.handle(), "new");
  ASSERT_TRUE(made);
  CloseQuietly(made->handle);
  EXPECT_TRUE(test_tools::Exists(base / "away/new"));
  RemoveFile(site.handle(), "new");
  EXPECT_FALSE(test_tools::Exists(base / "away/new"));
  EXPECT_EQ(test_tools::ReadFile(base / "other/page"), "theirs");
  // The new file was made and removed by relative name; the other directory must show no trace of
  // either.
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
  // The second link is read from pages, where it stands, and gives pages/deep/real.htm. Read from
  // site, where the search began, it would give site/deep/real.htm, which does not exist.
  ASSERT_EQ(symlink("deep/real.htm", (base / "pages/hop.htm").c_str()), 0);
  const DirectoryHandle site = OpenDirectoryAt(kWorkingDirectory, base / "site");
  const HeldEntry held = HoldEntryAt(site.handle(), "index.htm");
  EXPECT_EQ(held.name, "real.htm");
  EXPECT_TRUE(IsFileIn(held.directory, "real.htm"));
  const DirectoryHandle deep = OpenDirectoryAt(kWorkingDirectory, base / "pages/deep");
  // The directory is compared as such, since the held one was reached through links and not by
  // this path.
  EXPECT_TRUE(SameDirectory(held.directory, deep));

  // A link to itself never ends, so the resolving has to give up at some point; it does so as a
  // path not found.
  ASSERT_EQ(symlink("loop", (base / "site/loop").c_str()), 0);
  EXPECT_EQ(CodeThrownBy([&] { HoldEntryAt(site.handle(), "loop"); }), kPathNotFound);
}

TEST(HostFiles, ARenameOntoAnotherFileSystemIsNotTheSameDevice) {
  TempDir here;
  TempDir there("/dev/shm");
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(here.path().c_str(), &a), 0);
  ASSERT_EQ(stat(there.path().c_str(), &b), 0);
  // Only two different devices can bring about this failure, so where both directories share one
  // there is nothing to test.
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is not another file system here";
  test_tools::WriteFile(here / "page", "page");
  EXPECT_EQ(CodeThrownBy([&] {
              RenameBetween(OpenDirectoryAt(kWorkingDirectory, here.path()), "page",
                            OpenDirectoryAt(kWorkingDirectory, there.path()), "page");
            }),
            kNotSameDevice);
  // A rename that fails must leave the source where it was.
  EXPECT_TRUE(test_tools::Exists(here / "page"));
}

TEST(HostFiles, AFullDiskIsAShortWriteNotAFailure) {
  TempDir dir;
  const std::string path = dir / "full";
  // The size limit and the ignored signal hold for a whole process, so a child takes them on and
  // the other tests keep theirs.
  const pid_t pid = fork();
  if (pid == 0) {
    // Passing the limit raises SIGXFSZ, which would end the child. Once ignored, the write comes
    // back with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{700, 700};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      const host::Handle handle = CreateNew(kWorkingDirectory, path).value().handle;
      const std::string bytes(1000, 'b');
      // With a limit of 700, the first 1000 bytes are cut to 700 and the second write stores 0.
      // Neither may throw.
      const std::size_t first = WriteUntilDiskFull(handle, bytes.data(), bytes.size());
      const std::size_t second = WriteUntilDiskFull(handle, bytes.data(), bytes.size());
      // The child leaves at once, without running the exit handlers it inherited from the test
      // program. The exit code says what happened: 1 for wrong counts, 2 for an exception.
      _exit(first == 700 && second == 0 ? 0 : 1);
    } catch (const host::DosError&) {
      _exit(2);
    }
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
  // Only root may give a file to another owner, so other users check the mode and the attributes
  // alone.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "page").c_str(), 4321, 4322), 0);
  }
  // Not every file system takes user attributes; the answer decides whether they are checked at
  // the end.
  const bool attributes = setxattr((dir / "page").c_str(), "user.kept", "yes", 3, 0) == 0;
  // An attribute that only the target has must be gone afterwards: the carry replaces the set and
  // does not merely add to it.
  setxattr((dir / "new").c_str(), "user.dropped", "no", 2, 0);
  const host::Handle from = Open(dir / "page", Access::kRead);
  const host::Handle to = Open(dir / "new", Access::kRead);
  EXPECT_TRUE(CarryAttributes(from, to));
  CloseQuietly(from);
  CloseQuietly(to);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  if (attributes) {
    char value[8] = {};
    // The result is the length of the value, 3 for "yes"; a missing attribute gives a negative
    // one.
    EXPECT_EQ(getxattr((dir / "new").c_str(), "user.kept", value, sizeof value), 3);
    EXPECT_LT(getxattr((dir / "new").c_str(), "user.dropped", value, sizeof value), 0);
  }
}

}  // namespace
}  // namespace dos
