// Root runs the program in a web root that another user owns, while that
// user renames and links names in it: the temporary page, the page and the
// scratch listing swapped for links, hard links or files of that user's, the
// working directory itself swapped for a link to a directory only root may
// enter, links to root's own files and directories left for the run to
// follow, a command interpreter of that user's put in the working directory.
// Whatever that user does, no file of root's changes (not a byte, not its
// owner, not its mode), and nothing that only root may read reaches the
// site. A directory of root's own that others may write is not run in.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/faults/fault_site.h"
#include "tests/tools/access_acl.h"

namespace {

using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr uid_t kOtherUser = 1234;
constexpr auto kRacingTime = std::chrono::milliseconds(1500);
constexpr int kLeastRuns = 4;
// Every text of root's holds this word, so that any of it that reaches the
// site is seen there.
const std::string kRootsWord = "secret";
const std::string kRootOnly = "secret: root only\r\n";

// A site of one record, "A:" and the directory A of `files` files, in
// `dir`, with its old page; and the page a run over it makes.
const std::string kOldPage = faults::OneRecordOldPage();
std::string NewPage(int files) { return faults::OneRecordPage(files); }
void MakeSite(const std::string& dir, int files) {
  test_tools::Fill(dir + "/A", files);
  WriteFile(dir + "/INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  WriteFile(dir + "/INDEX.HTM", kOldPage);
}

struct Snapshot {
  std::string bytes;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  ino_t inode = 0;
};

Snapshot Take(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {S_ISREG(st.st_mode) ? ReadFile(path) : "", st.st_uid, st.st_gid, st.st_mode, st.st_ino};
}

void WriteRootsFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  WriteFile(path, bytes);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// The site SITE of the other user's, with one record for its directory A of
// three files. Beside it SECRET, a directory only root may enter, with a
// site of root's own (its list file, its page, its scratch listing and the
// directory FILES it counts) and two more files; and SHARED, root's, with a
// file of root's that anyone may write.
struct HostileSite {
  TempDir base;
  std::string site = base / "SITE";
  std::string secret = base / "SECRET";
  std::string victim = secret + "/victim";
  std::string victimPage = secret + "/page.htm";
  std::string writable = base / "SHARED/writable";
  std::string oldPage = kOldPage;
  std::string newPage = NewPage(3);
  // The site itself, held, whatever its name leads to later.
  int handle = -1;
  std::map<std::string, Snapshot> roots;

  HostileSite() {
    chmod(base.path().c_str(), 0755);
    test_tools::MakeDirectory(secret + "/FILES");
    WriteRootsFile(victim, kRootOnly);
    WriteRootsFile(victimPage, kRootOnly);
    WriteRootsFile(secret + "/INDEX.DAT",
                   faults::ListFile("<P>secret total:", "secret",
                                    {{"<LI>secret lead:", "FILES", "secret files"}}));
    WriteRootsFile(secret + "/INDEX.HTM",
                   CrLf(faults::PageLines({"<P>secret page"}, {"secret list"}, {"</HTML>"})));
    WriteRootsFile(secret + "/spit.dog", "secret-name\r\n---\r\n");
    WriteRootsFile(secret + "/FILES/secret-name", kRootOnly);
    chmod((secret + "/FILES").c_str(), 0700);
    chmod(secret.c_str(), 0700);
    test_tools::MakeDirectory(base / "SHARED");
    chmod((base / "SHARED").c_str(), 0755);
    WriteRootsFile(writable, "secret, but anyone may write it\r\n", 0666);

    MakeSite(site, 3);
    for (const char* name : {"", "/A", "/A/f1", "/A/f2", "/A/f3", "/INDEX.DAT", "/INDEX.HTM"}) {
      chown((site + name).c_str(), kOtherUser, kOtherUser);
    }
    handle = open(site.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& path :
         {secret, secret + "/FILES", victim, victimPage, secret + "/INDEX.DAT",
          secret + "/INDEX.HTM", secret + "/spit.dog", secret + "/FILES/secret-name", writable}) {
      roots[path] = Take(path);
    }
  }
  ~HostileSite() { close(handle); }

  // A name in the site, reached through the held site.
  std::string InSite(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(handle) + "/" + name;
  }

  void ExpectRootsFilesUntouched() const {
    for (const auto& [path, before] : roots) {
      const Snapshot now = Take(path);
      EXPECT_EQ(now.bytes, before.bytes) << path;
      EXPECT_EQ(now.owner, 0u) << path;
      EXPECT_EQ(now.group, 0u) << path;
      EXPECT_EQ(now.mode, before.mode) << path;
    }
  }

  // The site's page, scratch listing and temporary page hold nothing of
  // root's; a file of root's that the other user linked there is theirs to
  // show, and is judged as root's file above. The other user is still at
  // work: each file is judged on the handle it was read from.
  void ExpectNothingOfRootsInTheSite() const {
    for (const char* name : {"INDEX.HTM", "spit.dog", "tallyup.aaa"}) {
      const int file = openat(handle, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (file < 0) continue;
      struct stat st {};
      bool roots_ = fstat(file, &st) != 0 || !S_ISREG(st.st_mode);
      for (const auto& [path, before] : roots) roots_ = roots_ || before.inode == st.st_ino;
      std::string bytes;
      char buffer[4096];
      for (ssize_t n; !roots_ && (n = read(file, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      close(file);
      EXPECT_EQ(bytes.find(kRootsWord), std::string::npos) << name << ": " << bytes;
    }
  }

  // The page is the old one or the complete new one, never another text.
  void ExpectOldOrNewPage() const {
    const faults::PageState state = faults::StateOf(InSite("INDEX.HTM"), oldPage, newPage);
    EXPECT_TRUE(state == faults::PageState::kOld || state == faults::PageState::kNew)
        << faults::Describe(state);
  }
};

const faults::HostUser kOtherHostUser{kOtherUser, {}};

// What `action` answers, done once as the other user in `directory`.
bool AsOtherUser(const std::string& directory, const std::function<bool()>& action) {
  return faults::AsUser(kOtherHostUser, directory, action);
}

// Root runs the program in the held site again and again while the other
// user moves in `moverDirectory` (the site unless told); after every run
// root's files and the site are checked, and `afterRun` checks what else
// must hold.
void RaceRuns(HostileSite& site, const std::function<void()>& move,
              const std::function<void(const test_tools::RunResult&)>& afterRun = {},
              const std::string& moverDirectory = "") {
  int runs = 0;
  faults::UserAtWork other(kOtherHostUser, moverDirectory.empty() ? site.site : moverDirectory,
                           move);
  // Racing for the time, and on a slow machine for a few runs at least.
  const auto deadline = std::chrono::steady_clock::now() + kRacingTime;
  while (runs < kLeastRuns || std::chrono::steady_clock::now() < deadline) {
    const auto result = faults::RunTallyup("", {"index"}, {.cwdHandle = site.handle});
    // Ended by itself, with the error it showed as its status (0 when it
    // finished).
    const auto shown = faults::ErrorShown(result.out);
    ASSERT_EQ(result.exitCode, shown ? shown->first : 0) << result.out << result.err;
    EXPECT_FALSE(faults::FatalShown(result.out)) << result.out;
    ++runs;
    site.ExpectRootsFilesUntouched();
    site.ExpectNothingOfRootsInTheSite();
    if (afterRun) afterRun(result);
    if (testing::Test::HasFailure()) return;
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

// Whenever the name is free, the other user makes the temporary page
// another name of a file: one of root's that they may write but do not
// own, the page itself, or a file of their own. The run never writes to,
// empties or re-owns a file it did not make: root's file keeps its bytes,
// owner and mode, the page does not grow into itself, and no published page
// begins with the other user's text.
TEST_F(FaultHostileDirectory, TheTemporaryPageTakenByAHardLinkOrAFileOfTheirs) {
  const std::string theirs = "<P>theirs\r\n";
  const struct {
    const char* why;
    bool linksRootsFile;
    std::function<std::function<void()>(const HostileSite&)> mover;
  } cases[] = {
      {.why = "a hard link to root's file that anyone may write",
       .linksRootsFile = true,
       .mover =
           [](const HostileSite& s) {
             const std::string target = s.writable;
             return [target] { link(target.c_str(), "tallyup.aaa"); };
           }},
      {.why = "a hard link to the page",
       .linksRootsFile = false,
       .mover = [](const HostileSite&) { return [] { link("INDEX.HTM", "tallyup.aaa"); }; }},
      {.why = "a file of their own",
       .linksRootsFile = false,
       .mover =
           [theirs](const HostileSite&) {
             return [theirs] {
               const int handle = open("tallyup.aaa", O_WRONLY | O_CREAT | O_EXCL, 0644);
               if (handle < 0) return;
               if (write(handle, theirs.data(), theirs.size()) < 0) _exit(101);
               close(handle);
             };
           }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HostileSite site;
    const std::string writable = site.writable;
    if (c.linksRootsFile && !AsOtherUser(site.site, [writable] {
          return link(writable.c_str(), "probe") == 0 && unlink("probe") == 0;
        })) {
      std::cout << "the host does not let the other user link root's file: " << c.why
                << " not tried\n";
      continue;
    }
    RaceRuns(site, c.mover(site), [&](const test_tools::RunResult&) {
      site.ExpectOldOrNewPage();
      EXPECT_EQ(ReadFile(site.InSite("INDEX.HTM")).find("theirs"), std::string::npos);
    });
  }
}

// The other user renames the site away and puts a link to root's directory
// in its place, and back, again and again: every file the run reaches is
// reached from its handle of the site, and the run and its commands have
// only that user's rights, so root's site beside it is neither read nor
// changed, its scratch listing not deleted, its list file's texts nowhere
// published. (What the counts are is that user's affair: the site is
// theirs to write.)
TEST_F(FaultHostileDirectory, TheWorkingDirectorySwappedForALinkToARootOnlyDirectory) {
  HostileSite site;
  ASSERT_EQ(chown(site.base.path().c_str(), kOtherUser, kOtherUser), 0);
  RaceRuns(
      site,
      [] {
        rename("SITE", "SITE.away");
        symlink("SECRET", "SITE");
        unlink("SITE");
        rename("SITE.away", "SITE");
      },
      {}, site.base.path());
}

// Links to root's files and directories that the other user leaves for the
// run: a listing path, the list file, the page (the caveat that tallyup(1)
// used to give). The run reads none of them with root's rights.
TEST_F(FaultHostileDirectory, LinksToRootsFilesAreFollowedWithTheOtherUsersRightsOnly) {
  using P = std::pair<int, int>;
  enum class Page { kOld, kCountedZero, kALink };
  const struct {
    const char* why;
    const char* name;
    const char* target;  // in SECRET
    std::optional<P> error;
    Page page;
  } cases[] = {
      {.why = "a listing path that is a link to root's directory",
       .name = "A",
       .target = "FILES",
       .error = std::nullopt,
       .page = Page::kCountedZero},
      {.why = "the list file a link to root's",
       .name = "INDEX.DAT",
       .target = "INDEX.DAT",
       .error = P{75, 20},
       .page = Page::kOld},
      {.why = "the page a link to root's",
       .name = "INDEX.HTM",
       .target = "INDEX.HTM",
       .error = P{75, 71},
       .page = Page::kALink},
  };
  const std::string zeroPage = NewPage(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HostileSite site;
    const std::string name = c.name;
    const std::string target = site.secret + "/" + c.target;
    std::filesystem::remove_all(site.site + "/" + name);
    ASSERT_EQ(symlink(target.c_str(), (site.site + "/" + name).c_str()), 0);
    RaceRuns(
        site, [name, target] { symlink(target.c_str(), name.c_str()); },
        [&](const test_tools::RunResult& result) {
          EXPECT_EQ(faults::ErrorShown(result.out), c.error) << result.out;
          struct stat st {};
          ASSERT_EQ(lstat(site.InSite("INDEX.HTM").c_str(), &st), 0);
          if (c.page == Page::kALink) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            return;
          }
          EXPECT_EQ(ReadFile(site.InSite("INDEX.HTM")),
                    c.page == Page::kCountedZero ? zeroPage : site.oldPage);
        });
  }
}

// A page of root's in the other user's directory: the run, as that user,
// cannot give the new page root's ownership, so the page stays as it is
// (70 at 118); the new page it made (kept here from being removed at the
// end of the run) is that user's.
TEST_F(FaultHostileDirectory, ARootOwnedPageInAnotherUsersDirectoryStays) {
  HostileSite site;
  ASSERT_EQ(chown((site.site + "/INDEX.HTM").c_str(), 0, 0), 0);
  const auto result = faults::RunTallyup(
      "", {"index"}, {.cwdHandle = site.handle, .faults = faults::kTemporaryPageKept});
  EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 118})) << result.out;
  const Snapshot page = Take(site.InSite("INDEX.HTM"));
  EXPECT_EQ(page.bytes, site.oldPage);
  EXPECT_EQ(page.owner, 0u);
  const Snapshot temporary = Take(site.InSite("tallyup.aaa"));
  EXPECT_EQ(temporary.bytes, site.newPage);
  EXPECT_EQ(temporary.owner, kOtherUser);
}

// Without COMSPEC the interpreter is the one installed beside the program.
// Where the host cannot say where that is (/proc hidden in a mount
// namespace of the run's own, or a path longer than the host gives), the
// interpreter is not found (5 at 54) and one in the working directory is
// never run.
TEST_F(FaultHostileDirectory, TheInterpreterIsNeverTakenFromTheWorkingDirectory) {
  const std::string unshare = "/usr/bin/unshare";
  const std::vector<std::string> hidden = {unshare,
                                           "--mount",
                                           "--propagation",
                                           "private",
                                           "/bin/sh",
                                           "-c",
                                           "mount -t tmpfs tmpfs /proc && exec \"$0\" \"$@\""};
  {
    std::vector<std::string> probe = hidden;
    probe.push_back("/bin/sh");
    probe.push_back("-c");
    probe.push_back("test ! -e /proc/self/exe");
    if (access(unshare.c_str(), X_OK) != 0 || test_tools::Run(probe).exitCode != 0) {
      GTEST_SKIP() << "no private mount namespace here (unshare --mount, mount -t tmpfs)";
    }
  }
  // A directory path longer than the host's limit for a path, with the
  // program and its interpreter in it; made and removed through handles,
  // since no path names it.
  TempDir deep;
  const std::string component(200, 'd');
  std::vector<int> levels = {open(deep.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  for (int i = 0; i < 23; ++i) {
    ASSERT_EQ(mkdirat(levels.back(), component.c_str(), 0755), 0);
    levels.push_back(openat(levels.back(), component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  std::vector<std::string> installed;
  for (const std::string& program : {test_tools::TallyupExe(), test_tools::TallycmdExe()}) {
    const std::string bytes = ReadFile(program);
    installed.push_back(program.substr(program.rfind('/') + 1));
    const int copy =
        openat(levels.back(), installed.back().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
    ASSERT_GE(copy, 0);
    ASSERT_EQ(write(copy, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(copy);
  }
  struct RemoveDeep {
    std::vector<int>& levels;
    const std::string& component;
    const std::vector<std::string>& installed;
    ~RemoveDeep() {
      for (const auto& name : installed) unlinkat(levels.back(), name.c_str(), 0);
      for (std::size_t i = levels.size() - 1; i > 0; --i) {
        close(levels[i]);
        unlinkat(levels[i - 1], component.c_str(), AT_REMOVEDIR);
      }
      close(levels.front());
    }
  } removeDeep{levels, component, installed};
  // Started through a handle of the deepest directory that it inherits:
  // the path itself is too long to be named.
  const int inherited = openat(levels.back(), ".", O_PATH | O_DIRECTORY);
  const std::string longInstall = "/proc/self/fd/" + std::to_string(inherited) + "/tallyup";

  const struct {
    const char* why;
    std::vector<std::string> argv;
  } cases[] = {
      {.why = "/proc hidden",
       .argv =
           [&] {
             std::vector<std::string> argv = hidden;
             argv.push_back(test_tools::TallyupExe());
             argv.push_back("index");
             return argv;
           }()},
      {.why = "installed under a path longer than the host names", .argv = {longInstall, "index"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
#ifdef TALLYUP_SANITIZED_BUILD
    if (&c == &cases[0]) {
      std::cout << "/proc hidden not tried: the sanitizers' runtime reads its options there\n";
      continue;
    }
#endif
    TempDir dir;
    MakeSite(dir.path(), 2);
    WriteFile(dir / "tallycmd", "#!/bin/sh\ntouch planted.ran\n");
    ASSERT_EQ(chmod((dir / "tallycmd").c_str(), 0755), 0);
    test_tools::RunOptions options;
    options.cwd = dir.path();
    options.unset = {"COMSPEC"};
    options.fastClock = true;
    options.env = {"FAST_CLOCK_SPEED=1000"};
    options.timeoutSeconds = 60;
    const auto result = test_tools::Run(c.argv, options);
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{5, 54})) << result.out << result.err;
    EXPECT_FALSE(test_tools::Exists(dir / "planted.ran")) << "the planted interpreter ran";
    EXPECT_EQ(ReadFile(dir / "INDEX.HTM"), kOldPage);
  }
  close(inherited);
}

using test_tools::AccessAcl;
constexpr std::uint32_t kUserObject = test_tools::kAclUserObject, kUser = test_tools::kAclUser,
                        kGroupObject = test_tools::kAclGroupObject, kMask = test_tools::kAclMask,
                        kOther = test_tools::kAclOther, kNoId = test_tools::kAclNoId;

// Root's own directory that others may write is refused before anything is
// made, with a line on standard error that names it and says why, its
// sticky bit or not; one that only root may write is run in as always.
TEST_F(FaultHostileDirectory, ARootDirectoryThatOthersMayWriteIsNotRunIn) {
  const struct {
    const char* why;
    mode_t mode;
    std::string acl;     // none when empty
    const char* reason;  // nullptr: the run finishes
  } cases[] = {
      {.why = "writable by all", .mode = 0777, .acl = "", .reason = "mode 0777"},
      {.why = "writable by its group", .mode = 0775, .acl = "", .reason = "mode 0775"},
      {.why = "writable by others alone", .mode = 0757, .acl = "", .reason = "mode 0757"},
      {.why = "writable by a named user of its ACL",
       .mode = 0755,
       .acl = AccessAcl({{kUserObject, 7, kNoId},
                         {kUser, 7, kOtherUser},
                         {kGroupObject, 5, kNoId},
                         {kMask, 7, kNoId},
                         {kOther, 5, kNoId}}),
       .reason = "mode 0775, ACL"},
      {.why = "an ACL whose mask keeps the named user from writing",
       .mode = 0755,
       .acl = AccessAcl({{kUserObject, 7, kNoId},
                         {kUser, 7, kOtherUser},
                         {kGroupObject, 5, kNoId},
                         {kMask, 5, kNoId},
                         {kOther, 5, kNoId}}),
       .reason = nullptr},
      {.why = "writable by all, with the sticky bit",
       .mode = 01777,
       .acl = "",
       .reason = "mode 1777"},
      {.why = "writable by its group, with the sticky bit",
       .mode = 01775,
       .acl = "",
       .reason = "mode 1775"},
      {.why = "only root may write it", .mode = 0755, .acl = "", .reason = nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    MakeSite(dir.path(), 2);
    ASSERT_EQ(chmod(dir.path().c_str(), c.mode), 0);
    if (!c.acl.empty() && setxattr(dir.path().c_str(), "system.posix_acl_access", c.acl.data(),
                                   c.acl.size(), 0) != 0) {
      GTEST_SKIP() << "the file system keeps no ACLs here";
    }
    const std::vector<std::string> before = test_tools::ListNames(dir.path());
    const auto result = faults::RunTallyup(dir.path(), {"index"});
    EXPECT_EQ(result.exitCode, c.reason == nullptr ? 0 : 70);
    if (c.reason == nullptr) {
      EXPECT_EQ(faults::ErrorShown(result.out), std::nullopt) << result.out;
      EXPECT_EQ(ReadFile(dir / "INDEX.HTM"),
                CrLf(faults::PageLines(
                    {"<HTML>"},
                    {faults::CountLine("A:", 2, "files"), faults::CountLine("Total:", 2, "files")},
                    {"</HTML>"})));
      continue;
    }
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 20})) << result.out;
    const std::string shown = std::filesystem::canonical(dir.path());
    EXPECT_EQ(result.err, "tallyup: error 70 at step 20: " + shown + ": writable by others (" +
                              c.reason + "): not running as root there\n");
    EXPECT_EQ(test_tools::ListNames(dir.path()), before) << "something was made";
    EXPECT_EQ(ReadFile(dir / "INDEX.HTM"), kOldPage);
  }
}

// A site of root's that anyone may write, with the sticky bit that keeps
// others from removing root's names: another user puts an INDEX.DAT of
// theirs beside root's index.dat, whose exact spelling wins, listing a
// directory only root may read. The run stops before it reads either list
// file, and nothing of root's is published or listed; nor when root has
// made the site its own alone since, the other user's file still there.
TEST_F(FaultHostileDirectory, NamesPutBesideRootsInAStickySiteAreNeverRead) {
  HostileSite site;
  const std::string dir = site.base / "STICKY";
  test_tools::MakeDirectory(dir);
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  WriteFile(dir + "/index.dat", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  WriteFile(dir + "/index.htm", kOldPage);
  test_tools::Fill(dir + "/A", 2);
  const std::string theirs =
      faults::ListFile("<P>theirs:", "files", {{"theirs:", site.secret + "/FILES", "names"}});
  ASSERT_TRUE(AsOtherUser(dir, [&] {
    const int file = open("INDEX.DAT", O_WRONLY | O_CREAT | O_EXCL, 0644);
    return file >= 0 &&
           write(file, theirs.data(), theirs.size()) == static_cast<ssize_t>(theirs.size()) &&
           close(file) == 0;
  }));
  const auto result = faults::RunTallyup(dir, {"index"});
  EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 20})) << result.out;
  EXPECT_NE(result.err.find(": writable by others (mode 1777): not running as root there"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(dir + "/index.htm"), kOldPage);
  EXPECT_FALSE(test_tools::Exists(dir + "/spit.dog"));
  site.ExpectRootsFilesUntouched();

  // Made root's alone, as the line advises, the site still holds the other
  // user's INDEX.DAT: a run with root's rights reads no list file of theirs.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  const auto again = faults::RunTallyup(dir, {"index"});
  EXPECT_EQ(faults::ErrorShown(again.out), (std::pair{70, 20})) << again.out;
  EXPECT_EQ(again.err, "tallyup: error 70 at step 20: INDEX.DAT (" +
                           std::string(std::filesystem::canonical(dir)) +
                           "/INDEX.DAT): a file of uid 1234, neither root's nor the run's user's: "
                           "not followed\n");
  EXPECT_EQ(ReadFile(dir + "/index.htm"), kOldPage);
  EXPECT_FALSE(test_tools::Exists(dir + "/spit.dog"));
  site.ExpectRootsFilesUntouched();
}

// The lines of a text, and the numbers of one of them.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
std::set<std::string> WordsOf(const std::string& line) {
  std::set<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// In another user's directory the run is that user, and so is every
// command it starts: the uid, the primary group (the directory's group for
// a uid the host has no entry for) and the supplementary groups. A command
// interpreter that writes what it is shows it.
TEST_F(FaultHostileDirectory, InAnotherUsersDirectoryTheRunAndItsCommandsAreThatUser) {
  TempDir tools;
  chmod(tools.path().c_str(), 0755);
  WriteFile(tools / "ids", "#!/bin/sh\n{ id -ru; id -u; id -rg; id -g; id -G; } > ids.txt\n");
  ASSERT_EQ(chmod((tools / "ids").c_str(), 0755), 0);

  constexpr gid_t kDirectoryGroup = 4321;
  struct User {
    uid_t uid;
    gid_t primary;
    std::set<std::string> groups;
  };
  std::vector<User> users = {
      {.uid = kOtherUser, .primary = kDirectoryGroup, .groups = {std::to_string(kDirectoryGroup)}}};
  // A user the host knows, with a supplementary group, where there is one.
  setgrent();
  while (const group* g = getgrent()) {
    if (g->gr_mem == nullptr || g->gr_mem[0] == nullptr) continue;
    const passwd* p = getpwnam(g->gr_mem[0]);
    if (p == nullptr || p->pw_uid == 0 || p->pw_gid == g->gr_gid) continue;
    users.push_back({p->pw_uid, p->pw_gid, {}});
    int count = 64;
    std::vector<gid_t> list(static_cast<std::size_t>(count));
    ASSERT_GE(getgrouplist(p->pw_name, p->pw_gid, list.data(), &count), 0);
    for (int i = 0; i < count; ++i) users.back().groups.insert(std::to_string(list[i]));
    ASSERT_TRUE(users.back().groups.count(std::to_string(g->gr_gid)));
    break;
  }
  endgrent();
  if (users.size() == 1) std::cout << "no user with a supplementary group here\n";

  for (const User& user : users) {
    SCOPED_TRACE(user.uid);
    TempDir base;
    chmod(base.path().c_str(), 0755);
    const std::string dir = base / "SITE";
    MakeSite(dir, 2);
    ASSERT_EQ(chown(dir.c_str(), user.uid, kDirectoryGroup), 0);
    const auto result = faults::RunTallyup(dir, {"index"}, {.env = {"COMSPEC=" + (tools / "ids")}});
    // The interpreter writes no listing: 53 at 59.
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{53, 59})) << result.out;
    const std::vector<std::string> ids = LinesOf(ReadFile(dir + "/ids.txt"));
    ASSERT_EQ(ids.size(), 5u);
    const std::string uid = std::to_string(user.uid), gid = std::to_string(user.primary);
    EXPECT_EQ(ids[0], uid);
    EXPECT_EQ(ids[1], uid);
    EXPECT_EQ(ids[2], gid);
    EXPECT_EQ(ids[3], gid);
    EXPECT_EQ(WordsOf(ids[4]), user.groups);
  }
}

}  // namespace
