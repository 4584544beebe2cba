// The names a run follows lead only over its own ground. Root runs beside
// a co-tenant's web root (the README's layout, ../www/index), with the
// co-tenant's directory in its argument (SUB\INDEX) or in a listing path
// that climbs out of root's site, while the co-tenant puts links to root's
// files and directories there, or swaps a directory for one again and
// again; a member of a site's group links the site's names to files of the
// site owner's that only the owner may read. Whatever they do, nothing of
// root's or of the owner's private files reaches the site, and no page but
// the run's own is rewritten.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

constexpr uid_t kCoTenant = 1234;   // another user of the host, or of the site's group
constexpr uid_t kSiteOwner = 4321;  // a site's owner, with a group of that number
constexpr auto kRacingTime = std::chrono::milliseconds(1500);
constexpr int kLeastRuns = 4;
// Every text that the run must not publish holds this word.
const std::string kPrivate = "secret";

const std::string kOldPage = faults::OneRecordOldPage();
std::string NewPage(int files) { return faults::OneRecordPage(files); }
std::string ListOf(const std::string& path) {
  return faults::ListFile("Total:", "files", {{"A:", path, "files"}});
}

void Own(const std::string& path, uid_t uid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path;
  if (mode != 0) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

// `uid`, with the site's group besides.
faults::HostUser User(uid_t uid) { return {uid, {kSiteOwner}}; }

// The program run by `uid` (with the site's group) in `dir`, as cron runs
// it for that user; root's own run where `uid` is 0.
test_tools::RunResult RunBy(uid_t uid, const std::string& dir,
                            const std::vector<std::string>& args = {"index"},
                            std::vector<std::string> env = {}) {
  if (uid == 0) return faults::RunTallyup(dir, args, {.env = env});
  std::vector<std::string> argv = {"/usr/bin/setpriv",
                                   "--reuid=" + std::to_string(uid),
                                   "--regid=" + std::to_string(uid),
                                   "--groups=" + std::to_string(kSiteOwner),
                                   "--",
                                   test_tools::TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  env.push_back("FAST_CLOCK_SPEED=1000");
  test_tools::RunOptions options;
  options.cwd = dir;
  // A HOME given is where the user's settings are looked for.
  for (const std::string& entry : env) {
    if (entry.starts_with("HOME=")) options.unset = {"XDG_CONFIG_HOME"};
  }
  options.env = env;
  options.fastClock = true;
  options.timeoutSeconds = 60;
  return test_tools::Run(argv, options);
}

bool Holds(const std::string& text, const std::string& word = kPrivate) {
  return text.find(word) != std::string::npos;
}

// What standard error says of a name that is not followed.
std::string NotFollowed(const std::string& what, uid_t owner) {
  return ": " + what + " of uid " + std::to_string(owner) +
         ", neither root's nor the run's user's: not followed";
}

// A base directory that anyone may enter, with SECRET beside the sites: a
// directory only root may enter, with a list file, a page with markers and
// a directory FILES of one name, every text of them holding the private
// word.
struct Ground {
  TempDir base;
  std::string secret = base / "SECRET";
  std::string secretList = secret + "/INDEX.DAT";
  std::string secretPage = secret + "/page.htm";
  std::string secretPageBytes =
      CrLf(faults::PageLines({"<P>secret page"}, {"secret list"}, {"</HTML>"}));
  Ground() {
    chmod(base.path().c_str(), 0755);
    test_tools::MakeDirectory(secret + "/FILES");
    WriteFile(secretList, faults::ListFile("<P>secret total:", "secret",
                                           {{"<LI>secret lead:", "FILES", "secret files"}}));
    WriteFile(secretPage, secretPageBytes);
    WriteFile(secret + "/FILES/secret-name", "secret\r\n");
    chmod((secret + "/FILES").c_str(), 0700);
    chmod(secret.c_str(), 0700);
  }
  // A site of one record, "A:" with `path`, and its old page, in `dir`
  // (made), owned by `uid` with `mode`.
  std::string Site(const std::string& name, const std::string& path, uid_t uid = 0,
                   mode_t mode = 0755) {
    const std::string dir = base / name;
    test_tools::MakeDirectory(dir);
    WriteFile(dir + "/INDEX.DAT", ListOf(path));
    WriteFile(dir + "/INDEX.HTM", kOldPage);
    for (const char* entry : {"", "/INDEX.DAT", "/INDEX.HTM"}) Own(dir + entry, uid, 0);
    chmod(dir.c_str(), mode);
    return dir;
  }
  // A directory of `files` files, owned by `uid`.
  std::string Files(const std::string& name, int files, uid_t uid = 0) {
    const std::string dir = base / name;
    test_tools::Fill(dir, files);
    Own(dir, uid, 0755);
    return dir;
  }
  void ExpectSecretUntouched() const {
    EXPECT_EQ(ReadFile(secretPage), secretPageBytes);
    struct stat st {};
    EXPECT_EQ(stat(secretPage.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
};

// Nothing private in what a run shows or leaves in `dir`.
void ExpectNothingPrivate(const test_tools::RunResult& result, const std::string& dir) {
  EXPECT_FALSE(Holds(result.out)) << result.out;
  for (const char* name : {"INDEX.HTM", "spit.dog", "tallyup.aaa"}) {
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    EXPECT_FALSE(Holds(ReadFile(path))) << name;
  }
}

class FaultForeignGround : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, and other users to become";
  }
};

// Root in a directory of its own names the page beside it in a co-tenant's
// web root (the README's layout, cd /srv/tallyup && tallyup ../www/index),
// or in a co-tenant's subdirectory of root's site (SUB\INDEX). The
// co-tenant's list file leads to root's, or the page to a page of root's:
// the walk stops at the co-tenant's directory, 70 at 20 with a line that
// names it and its owner, before either is read. A working directory of
// that user's is the way (the run becomes that user, and the names are
// that user's ground); so is a site of root's own.
TEST_F(FaultForeignGround, AnArgumentThroughAnotherUsersDirectoryIsNotFollowed) {
  enum class Link { kListFile, kPage, kNone };
  const struct {
    const char* why;
    const char* run;       // the working directory, under the base
    uid_t runOwner;        // its owner
    const char* argument;  // names the page in...
    const char* pages;     // ...this directory, under the base
    uid_t pagesOwner;
    const char* listing;  // the list file's path to the directory A beside the page
    Link link;            // what of the pages' directory is a link to root's
    bool followed;
  } cases[] = {
      {.why = "../www/index, the list file a link to root's",
       .run = "TALLYUP",
       .runOwner = 0,
       .argument = "../www/index",
       .pages = "WWW",
       .pagesOwner = kCoTenant,
       .listing = "..\\WWW\\A",
       .link = Link::kListFile,
       .followed = false},
      {.why = "../www/index, the page a link to root's",
       .run = "TALLYUP",
       .runOwner = 0,
       .argument = "../www/index",
       .pages = "WWW",
       .pagesOwner = kCoTenant,
       .listing = "..\\WWW\\A",
       .link = Link::kPage,
       .followed = false},
      {.why = "sub\\index, the list file a link to root's",
       .run = "SITE",
       .runOwner = 0,
       .argument = "sub\\index",
       .pages = "SITE/SUB",
       .pagesOwner = kCoTenant,
       .listing = "SUB\\A",
       .link = Link::kListFile,
       .followed = false},
      {.why = "sub\\index, the page a link to root's",
       .run = "SITE",
       .runOwner = 0,
       .argument = "sub\\index",
       .pages = "SITE/SUB",
       .pagesOwner = kCoTenant,
       .listing = "SUB\\A",
       .link = Link::kPage,
       .followed = false},
      {.why = "../www/index from a working directory of the co-tenant's",
       .run = "TALLYUP",
       .runOwner = kCoTenant,
       .argument = "../www/index",
       .pages = "WWW",
       .pagesOwner = kCoTenant,
       .listing = "..\\WWW\\A",
       .link = Link::kNone,
       .followed = true},
      {.why = "../www/index in root's own web root",
       .run = "TALLYUP",
       .runOwner = 0,
       .argument = "../www/index",
       .pages = "WWW",
       .pagesOwner = 0,
       .listing = "..\\WWW\\A",
       .link = Link::kNone,
       .followed = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Ground ground;
    const std::string run = ground.Site(c.run, "A", c.runOwner);
    ground.Files(std::string(c.pages) + "/A", 2, c.pagesOwner);
    const std::string pages = ground.Site(c.pages, "A", c.pagesOwner);
    // The list file's listing path is read from the working directory.
    WriteFile(pages + "/INDEX.DAT", ListOf(c.listing));
    const std::string name = c.link == Link::kListFile ? "INDEX.DAT" : "INDEX.HTM";
    if (c.link != Link::kNone) {
      const std::string link = pages + "/" + name;
      unlink(link.c_str());
      ASSERT_EQ(symlink((c.link == Link::kListFile ? ground.secretList : ground.secretPage).c_str(),
                        link.c_str()),
                0);
      Own(link, c.pagesOwner, 0);
    }
    const auto result = RunBy(0, run, {c.argument});
    ground.ExpectSecretUntouched();
    ExpectNothingPrivate(result, pages);
    ExpectNothingPrivate(result, run);
    if (c.followed) {
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_EQ(ReadFile(pages + "/INDEX.HTM"), NewPage(2));
      continue;
    }
    EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 20})) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 70);
    EXPECT_TRUE(result.err.ends_with(NotFollowed("a directory", kCoTenant) + "\n")) << result.err;
    EXPECT_NE(result.err.find(std::filesystem::canonical(pages).string() +
                              NotFollowed("a directory", kCoTenant)),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(test_tools::Exists(run + "/spit.dog")) << "nothing was listed";
  }
}

// A listing path that climbs out of the site is listed only over the run's
// own ground: through a co-tenant's directory, whose UTIL they made a link
// to a directory only root may read, or through a directory of root's that
// others may write, nothing is listed (the interpreter says why on the
// screen, and the record counts 0 with a warning). That holds too after
// the run has become the site's owner: the interpreter, that user now,
// keeps to the ground of a run that root started. Root's and the run's
// user's directories are listed as always, and a run of the owner's own
// judges no directory.
TEST_F(FaultForeignGround, AListingPathIsListedOverTheRunsOwnGroundOnly) {
  const struct {
    const char* why;
    uid_t siteOwner;
    uid_t runBy;          // 0: root
    const char* listing;  // from the site
    const char* refusal;  // what the interpreter says, behind the directory; nullptr: listed
    int count;
  } cases[] = {
      {.why = "through a co-tenant's directory to their link to root's",
       .siteOwner = 0,
       .runBy = 0,
       .listing = "..\\WWW\\FILES\\UTIL",
       .refusal = ": a directory of uid 1234, neither root's nor the run's user's",
       .count = 0},
      {.why = "through a directory of root's that anyone may write",
       .siteOwner = 0,
       .runBy = 0,
       .listing = "..\\SHARED\\A",
       .refusal = ": a directory of root's that others may write (mode 1777)",
       .count = 0},
      {.why = "through root's own directories",
       .siteOwner = 0,
       .runBy = 0,
       .listing = "..\\OPEN\\A",
       .refusal = nullptr,
       .count = 2},
      {.why = "root's run as the site's owner, through a co-tenant's directory",
       .siteOwner = kSiteOwner,
       .runBy = 0,
       .listing = "..\\WWW\\A",
       .refusal = ": a directory of uid 1234, neither root's nor the run's user's",
       .count = 0},
      {.why = "root's run as the site's owner, through the owner's own",
       .siteOwner = kSiteOwner,
       .runBy = 0,
       .listing = "..\\OWN\\A",
       .refusal = nullptr,
       .count = 2},
      {.why = "the owner's own run, through a co-tenant's directory",
       .siteOwner = kSiteOwner,
       .runBy = kSiteOwner,
       .listing = "..\\WWW\\A",
       .refusal = nullptr,
       .count = 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Ground ground;
    const std::string site = ground.Site("SITE", c.listing, c.siteOwner);
    ground.Files("WWW/A", 2, kCoTenant);
    Own(ground.base / "WWW", kCoTenant, 0755);
    test_tools::MakeDirectory(ground.base / "WWW/FILES");
    Own(ground.base / "WWW/FILES", kCoTenant, 0755);
    ASSERT_EQ(symlink((ground.secret + "/FILES").c_str(), (ground.base / "WWW/FILES/UTIL").c_str()),
              0);
    Own(ground.base / "WWW/FILES/UTIL", kCoTenant, 0);
    ground.Files("SHARED/A", 2);
    chmod((ground.base / "SHARED").c_str(), 01777);
    ground.Files("OPEN/A", 2);
    ground.Files("OWN/A", 2, kSiteOwner);
    Own(ground.base / "OWN", kSiteOwner, 0755);

    const auto result = RunBy(c.runBy, site);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadFile(site + "/INDEX.HTM"), NewPage(c.count));
    ExpectNothingPrivate(result, site);
    EXPECT_FALSE(Holds(result.err)) << result.err;
    const std::string warning = "names no entry; its count is 0";
    EXPECT_EQ(result.err.find(warning) != std::string::npos, c.count == 0) << result.err;
    if (c.refusal == nullptr) {
      EXPECT_EQ(result.err.find("Path not followed"), std::string::npos) << result.err;
      continue;
    }
    const std::string listed =
        std::string(c.listing).substr(3, std::string(c.listing).find('\\', 3) - 3);
    EXPECT_NE(
        result.err.find("Path not followed - " +
                        std::filesystem::canonical(ground.base / listed).string() + c.refusal),
        std::string::npos)
        << result.err;
  }
}

// Root lists its own directory with /S, and in it stands a co-tenant's
// directory: its entry is listed, as a link's would be, but nothing below
// it, and the interpreter says so, so that the record is warned of a count
// that may be short rather than published short without a word.
TEST_F(FaultForeignGround, ADirectoryOffTheRunsGroundBelowASlashSWalkIsNamed) {
  Ground ground;
  const std::string site = ground.Site("SITE", "..\\FILES /S");
  ground.Files("FILES", 2);
  ground.Files("FILES/THEIRS", 3, kCoTenant);
  const auto result = RunBy(0, site);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(ReadFile(site + "/INDEX.HTM"), NewPage(3)) << "two files and the directory's entry";
  // Named as the walk names a directory it cannot open: in its DOS form.
  std::string theirs = "C:" + std::filesystem::canonical(ground.base / "FILES/THEIRS").string();
  std::replace(theirs.begin(), theirs.end(), '/', '\\');
  EXPECT_NE(result.err.find("Path not followed - " + theirs +
                            ": a directory of uid 1234, neither root's nor the run's user's"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("may be short"), std::string::npos) << result.err;
}

// Above root's site stands a co-tenant's directory, whose FILES they swap
// for a link to root's directory and back, again and again, while root runs
// the program with a listing path that climbs into it. No run lists
// through it: every count is 0, and no name of root's reaches the site.
TEST_F(FaultForeignGround, ADirectorySwappedAboveRootsSiteIsNeverListed) {
  Ground ground;
  const std::string up = ground.base / "UP";
  test_tools::MakeDirectory(up);
  Own(up, kCoTenant, 0755);
  const std::string site = up + "/SITE";
  test_tools::MakeDirectory(site);
  chmod(site.c_str(), 0755);
  WriteFile(site + "/INDEX.DAT", ListOf("..\\FILES"));
  test_tools::Fill(up + "/FILES", 2);
  Own(up + "/FILES", kCoTenant, 0755);
  const std::string target = ground.secret + "/FILES";
  faults::UserAtWork mover(User(kCoTenant), up, [target] {
    rename("FILES", "FILES.away");
    symlink(target.c_str(), "FILES");
    unlink("FILES");
    rename("FILES.away", "FILES");
  });
  int runs = 0;
  const auto deadline = std::chrono::steady_clock::now() + kRacingTime;
  while (runs < kLeastRuns || std::chrono::steady_clock::now() < deadline) {
    WriteFile(site + "/INDEX.HTM", kOldPage);
    const auto result = RunBy(0, site);
    ++runs;
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadFile(site + "/INDEX.HTM"), NewPage(0));
    ExpectNothingPrivate(result, site);
    // Where the name was gone in that moment, there was nothing to list.
    EXPECT_TRUE(result.err.find("Path not followed - " + std::filesystem::canonical(up).string() +
                                ": a directory of uid 1234") != std::string::npos ||
                result.err.find("File not found") != std::string::npos)
        << result.err;
    if (HasFailure()) return;
  }
}

// In a site of the owner's that its group may write (2775), a member of
// the group makes a name of the run's a link of theirs: the list file to
// the owner's private file, the page or the temporary page to a page of
// the owner's outside the site. The link is not followed, whether the
// owner runs the program or root does (as the owner): 70 at the step that
// opens the name, with a line that names the link and whose it is. A link
// of the owner's own is followed as always.
TEST_F(FaultForeignGround, AGroupMembersLinkIsNotFollowed) {
  const struct {
    const char* why;
    const char* name;
    bool toPrivate;  // to the owner's private file, else to the owner's other page
    uid_t linkOwner;
    std::optional<std::pair<int, int>> error;
  } cases[] = {
      {.why = "the list file, to the owner's 0600 file",
       .name = "INDEX.DAT",
       .toPrivate = true,
       .linkOwner = kCoTenant,
       .error = std::pair{70, 20}},
      {.why = "the page, to the owner's page outside the site",
       .name = "INDEX.HTM",
       .toPrivate = false,
       .linkOwner = kCoTenant,
       .error = std::pair{70, 71}},
      {.why = "the temporary page, to the owner's page outside the site",
       .name = "tallyup.aaa",
       .toPrivate = false,
       .linkOwner = kCoTenant,
       .error = std::pair{70, 72}},
      {.why = "the page, a link of the owner's own",
       .name = "INDEX.HTM",
       .toPrivate = false,
       .linkOwner = kSiteOwner,
       .error = std::nullopt},
  };
  for (const uid_t runBy : {kSiteOwner, uid_t{0}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (runBy == 0 ? ", root's run" : ", the owner's run"));
      Ground ground;
      const std::string site = ground.Site("SITE", "A", kSiteOwner, 02775);
      ground.Files("SITE/A", 2, kSiteOwner);
      const std::string home = ground.base / "HOME";
      test_tools::MakeDirectory(home);
      WriteFile(home + "/db.conf", "db_password=secret\r\napi_key=secret\r\n");
      Own(home + "/db.conf", kSiteOwner, 0600);
      const std::string otherPage =
          CrLf(faults::PageLines({"<P>the owner's other page"}, {"kept"}, {"</HTML>"}));
      WriteFile(home + "/other.htm", otherPage);
      Own(home + "/other.htm", kSiteOwner, 0644);
      Own(home, kSiteOwner, 0711);
      const std::string target = home + (c.toPrivate ? "/db.conf" : "/other.htm");
      const std::string name = c.name;
      ASSERT_TRUE(faults::AsUser(User(c.linkOwner), site, [&] {
        unlink(name.c_str());
        return symlink(target.c_str(), name.c_str()) == 0;
      }));
      const auto result = RunBy(runBy, site);
      EXPECT_EQ(faults::ErrorShown(result.out), c.error) << result.out << result.err;
      ExpectNothingPrivate(result, site);
      EXPECT_FALSE(Holds(result.err)) << result.err;
      if (c.error) {
        EXPECT_EQ(ReadFile(home + "/other.htm"), otherPage);
        if (name != "INDEX.HTM") {
          EXPECT_EQ(ReadFile(site + "/INDEX.HTM"), kOldPage);
        }
        EXPECT_NE(result.err.find(std::filesystem::canonical(site).string() + "/" + name +
                                  NotFollowed("a link", kCoTenant)),
                  std::string::npos)
            << result.err;
      } else {
        // The owner's link leads to the owner's page, which is replaced.
        EXPECT_EQ(ReadFile(home + "/other.htm"),
                  CrLf(faults::PageLines({"<P>the owner's other page"},
                                         {faults::CountLine("A:", 2, "files"),
                                          faults::CountLine("Total:", 2, "files")},
                                         {"</HTML>"})));
      }
    }
  }
}

// The scratch listing made a link of another user's between the listing
// and the open that counts it (here by an interpreter that does so after
// the separator): 70 at 59, with a line that names the link and whose it
// is, and nothing it leads to is counted.
TEST_F(FaultForeignGround, AScratchListingThatIsAnotherUsersLinkIsNotCounted) {
  Ground ground;
  const std::string site = ground.Site("SITE", "A");
  ground.Files("SITE/A", 2);
  TempDir tools;
  chmod(tools.path().c_str(), 0755);
  const std::string interpreter = tools / "linking";
  WriteFile(interpreter, "#!/bin/sh\n'" + test_tools::TallycmdExe() +
                             "' \"$@\"\ncase \"$2\" in echo*)\n  rm -f spit.dog\n  ln -s '" +
                             ground.secret + "/FILES/secret-name' spit.dog\n  chown -h " +
                             std::to_string(kCoTenant) + " spit.dog\nesac\n");
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
  const auto result = RunBy(0, site, {"index"}, {"COMSPEC=" + interpreter});
  EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 59})) << result.out << result.err;
  EXPECT_NE(result.err.find(std::filesystem::canonical(site).string() + "/spit.dog" +
                            NotFollowed("a link", kCoTenant)),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile(site + "/INDEX.HTM"), kOldPage);
  ExpectNothingPrivate(result, site);
}

// A settings file is read only where the user who runs the program, or
// root, owns it and nobody else may write it. www-data's home in a site
// its group may write: a member of the group plants .config/tallyup.conf,
// or makes it a link to the owner's private file; the owner's own file is
// left writable by the group. Each stops the program with status 2 and a
// line that names the file and why, before anything is made, and no text
// of the file reaches the log. The owner's own file, writable by the owner
// alone, is read.
TEST_F(FaultForeignGround, SettingsThatOthersCouldHaveWrittenAreNotRead) {
  const std::string planted = "publisher_notice = (C) planted secret\n";
  const struct {
    const char* why;
    uid_t owner;         // of the file, or of the link
    bool linkToPrivate;  // a link to the owner's private file
    mode_t mode;
    const char* problem;  // nullptr: read
  } cases[] = {
      {.why = "a group member's file",
       .owner = kCoTenant,
       .linkToPrivate = false,
       .mode = 0644,
       .problem = "not read: a file of uid 1234, neither root's nor the run's user's"},
      {.why = "a group member's link to the owner's private file",
       .owner = kCoTenant,
       .linkToPrivate = true,
       .mode = 0,
       .problem = "/.config/tallyup.conf: a link of uid 1234, neither root's nor the run's user's"},
      {.why = "the owner's file that its group may write",
       .owner = kSiteOwner,
       .linkToPrivate = false,
       .mode = 0664,
       .problem = "not read: a file that others may write (mode 0664)"},
      {.why = "the owner's file",
       .owner = kSiteOwner,
       .linkToPrivate = false,
       .mode = 0644,
       .problem = nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Ground ground;
    const std::string home = ground.Site("WWW", "A", kSiteOwner, 02775);
    ground.Files("WWW/A", 1, kSiteOwner);
    test_tools::MakeDirectory(home + "/.config");
    Own(home + "/.config", kSiteOwner, 02775);
    WriteFile(home + "/db.conf", "db_password = secret\n");
    Own(home + "/db.conf", kSiteOwner, 0600);
    const std::string file = home + "/.config/tallyup.conf";
    if (c.linkToPrivate) {
      ASSERT_EQ(symlink((home + "/db.conf").c_str(), file.c_str()), 0);
      Own(file, c.owner, 0);
    } else {
      WriteFile(file, planted);
      Own(file, c.owner, c.mode);
    }
    const auto before = test_tools::ListNames(home);
    const auto result = RunBy(kSiteOwner, home, {"index"}, {"HOME=" + home});
    if (c.problem == nullptr) {
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_NE(result.out.find("(C) planted secret"), std::string::npos) << result.out;
      continue;
    }
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("tallyup: " + file + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.problem), std::string::npos) << result.err;
    EXPECT_FALSE(Holds(result.err)) << result.err;
    EXPECT_EQ(test_tools::ListNames(home), before) << "something was made";
  }
}

}  // namespace
