// Files that are not what the run needs: read-only, missing, directories,
// pipes, links, leftovers, another file system, a working directory that
// cannot be written, and an interpreter that is no program. Each gives its
// error number at its step, and the page is the old one or the complete
// new one, never missing and never partial.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <iostream>
#include <set>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::MakeDirectory;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

const std::vector<std::string> kOldPage =
    faults::PageLines({"<HTML>"}, {"<LI>the old list"}, {"</HTML>"});
const std::vector<std::string> kNewPage = {"<HTML>",         faults::kStartMarker, "A: 2 files",
                                           "Total: 2 files", faults::kEndMarker,   "</HTML>"};

// A site with one record, the directory A of two files, in `sub` of the
// temporary directory (the working directory).
struct Site {
  TempDir dir;
  std::string sub;
  explicit Site(const std::string& sub = "", const std::string& under = "",
                const std::string& prefix = "tallyup-fault-")
      : dir(under, prefix), sub(sub) {
    MakeDirectory(dir / "A");
    WriteFile(dir / "A/one", "");
    WriteFile(dir / "A/two", "");
    const std::string at = sub.empty() ? dir.path() : dir / sub;
    MakeDirectory(at);
    WriteFile(at + "/INDEX.DAT",
              faults::ListFile("Total:", "files", {{"A:", dir.path() + "/A", "files"}}));
    WriteFile(at + "/INDEX.HTM", CrLf(kOldPage));
  }
  std::string In(const std::string& name) const {
    return sub.empty() ? dir / name : dir / (sub + "/" + name);
  }
};

// Whether the host refuses this process a change in `directory`: as root it
// does not, and the program has no read-only rule of its own for
// directories, as DOS has none.
bool HostRefusesWriting(const std::string& directory) {
  return access(directory.c_str(), W_OK) != 0;
}

void Replace(const std::string& path, const std::function<void(const std::string&)>& make) {
  unlink(path.c_str());
  make(path);
}

void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

enum class Page { kOld, kNew, kUntouchedOther };

struct Case {
  const char* why;
  std::function<void(Site&)> setUp;
  std::optional<std::pair<int, int>> error;  // none: the run finishes
  Page page;
  // The temporary page afterwards: absent, or the complete new page (kept
  // from being removed at the end of the run to be looked at).
  enum { kAbsent, kComplete, kAny } temporary = kAbsent;
  std::vector<std::string> env = {};
  std::string argument = "index";
  std::string sub = "";
  std::function<void(Site&)> check = {};  // what else must hold afterwards
};

void Check(const Case& c) {
  SCOPED_TRACE(c.why);
  Site site(c.sub);
  c.setUp(site);
  // The complete new page is looked at where the run would remove it.
  const auto result = faults::RunTallyup(
      site.dir.path(), {c.argument},
      {.env = c.env,
       .faults = c.temporary == Case::kComplete ? faults::kTemporaryPageKept : "",
       .timeoutSeconds = 20});
  ASSERT_NE(result.exitCode, -1) << "killed or hung";
  EXPECT_EQ(result.exitCode, c.error ? c.error->first : 0) << "the exit status is the error shown";
  EXPECT_EQ(faults::ErrorShown(result.out), c.error) << result.out;
  EXPECT_FALSE(faults::FatalShown(result.out)) << result.out;
  const std::string page = site.In("INDEX.HTM");
  switch (c.page) {
    case Page::kOld:
      EXPECT_EQ(ReadFile(page), CrLf(kOldPage));
      break;
    case Page::kNew:
      EXPECT_EQ(ReadFile(page), CrLf(kNewPage));
      break;
    case Page::kUntouchedOther:
      break;
  }
  const std::string temporary = site.dir / "tallyup.aaa";
  struct stat st {};
  const bool isFile = lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (c.temporary == Case::kAbsent) {
    EXPECT_FALSE(Exists(temporary));
  }
  if (c.temporary == Case::kComplete) {
    ASSERT_TRUE(isFile);
    EXPECT_EQ(ReadFile(temporary), CrLf(kNewPage));
  }
  if (c.check) c.check(site);
}

// A file a link in the working directory points to, which no run may touch.
void MakeVictim(Site& s) { WriteFile(s.dir / "VICTIM", "keep me\r\n"); }
void VictimKept(Site& s) {
  EXPECT_EQ(ReadFile(s.dir / "VICTIM"), "keep me\r\n");
  EXPECT_FALSE(Exists(s.dir / "NEWFILE")) << "a file was made through a dangling link";
}
void Link(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

TEST(FaultFiles, PagesAndListFilesThatCannotBeUsed) {
  using P = std::pair<int, int>;
  const Case cases[] = {
      {.why = "a read-only page is not replaced; the new page waits beside it",
       .setUp = [](Site& s) { chmod(s.In("INDEX.HTM").c_str(), 0444); },
       .error = P{75, 117},
       .page = Page::kOld,
       .temporary = Case::kComplete},
      {.why = "a page that is missing",
       .setUp = [](Site& s) { unlink(s.In("INDEX.HTM").c_str()); },
       .error = P{53, 71},
       .page = Page::kUntouchedOther},
      {.why = "a list file that is missing",
       .setUp = [](Site& s) { unlink(s.In("INDEX.DAT").c_str()); },
       .error = P{53, 20},
       .page = Page::kOld},
      {.why = "a page that is a directory",
       .setUp = [](Site& s) { Replace(s.In("INDEX.HTM"), [](auto p) { MakeDirectory(p); }); },
       .error = P{75, 71},
       .page = Page::kUntouchedOther},
      {.why = "a list file that is a directory",
       .setUp = [](Site& s) { Replace(s.In("INDEX.DAT"), [](auto p) { MakeDirectory(p); }); },
       .error = P{75, 20},
       .page = Page::kOld},
      {.why = "a page that is a named pipe",
       .setUp = [](Site& s) { Replace(s.In("INDEX.HTM"), MakeFifo); },
       .error = P{75, 71},
       .page = Page::kUntouchedOther},
      {.why = "a list file that is a named pipe",
       .setUp = [](Site& s) { Replace(s.In("INDEX.DAT"), MakeFifo); },
       .error = P{75, 20},
       .page = Page::kOld},
      // A device would be read for ever: only a regular file is a page or
      // a list file.
      {.why = "a page that is a link to a character device",
       .setUp =
           [](Site& s) {
             Replace(s.In("INDEX.HTM"),
                     [](auto p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); });
           },
       .error = P{75, 71},
       .page = Page::kUntouchedOther},
      {.why = "a list file that is a link to a character device",
       .setUp =
           [](Site& s) {
             Replace(s.In("INDEX.DAT"),
                     [](auto p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); });
           },
       .error = P{75, 20},
       .page = Page::kOld},
      {.why = "a page that is a dangling link",
       .setUp =
           [](Site& s) {
             Replace(s.In("INDEX.HTM"),
                     [](auto p) { ASSERT_EQ(symlink("nowhere.htm", p.c_str()), 0); });
           },
       .error = P{53, 71},
       .page = Page::kUntouchedOther},
      {.why = "a page's directory that is missing",
       .setUp = [](Site&) {},
       .error = P{76, 20},
       .page = Page::kUntouchedOther,
       .temporary = Case::kAbsent,
       .argument = "NOSUCH\\INDEX"},
      {.why = "a page's directory that is a file",
       .setUp = [](Site& s) { WriteFile(s.dir / "PLAIN", ""); },
       .error = P{76, 20},
       .page = Page::kUntouchedOther,
       .temporary = Case::kAbsent,
       .argument = "PLAIN\\INDEX"},
  };
  for (const auto& c : cases) Check(c);
}

// A limit on open handles, met at whichever open it is met, is too many
// files (67): from the least limit that lets the program start up to one
// under which the run finishes, every run stops with 67 or finishes.
TEST(FaultFiles, ALimitOnOpenHandlesIsTooManyFilesWhateverTheStep) {
#ifdef TALLYUP_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' runtime needs handles of its own at any moment (a pipe to "
                  "test memory)";
#endif
  std::set<int> steps;
  bool started = false;
  for (long limit = 4;; ++limit) {
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " handles");
    ASSERT_LT(limit, 64) << "no run finished";
    Site site;
    const auto result = faults::RunTallyup(site.dir.path(), {"index"},
                                           {.openFileLimit = limit, .timeoutSeconds = 20});
    ASSERT_NE(result.exitCode, -1) << "killed or hung";
    // Below what the loader (a sanitizer's runtime, say) needs to start it.
    if (!started && result.out.empty() && result.exitCode != 0) continue;
    started = true;
    EXPECT_FALSE(faults::FatalShown(result.out)) << result.out;
    const auto error = faults::ErrorShown(result.out);
    if (!error) {
      EXPECT_NE(result.out.find("FINISHED!"), std::string::npos) << result.out << result.err;
      EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kNewPage));
      break;
    }
    EXPECT_EQ(error->first, 67) << result.out;
    EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kOldPage));
    steps.insert(error->second);
  }
  std::cout << "67 at the steps";
  for (const int step : steps) std::cout << ' ' << step;
  std::cout << "\n";
  EXPECT_GE(steps.size(), 2u) << "the limit was met at one step only";
}

TEST(FaultFiles, WhatAnEarlierRunOrTheInterpreterLeftBehind) {
  using P = std::pair<int, int>;
  const Case cases[] = {
      {.why = "a leftover temporary page is removed first",
       .setUp =
           [](Site& s) { WriteFile(s.dir / "tallyup.aaa", "stale lines\r\n<!--#LIST -->\r\n"); },
       .error = std::nullopt,
       .page = Page::kNew},
      {.why = "a read-only leftover temporary page cannot be removed",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "tallyup.aaa", "stale\r\n");
             chmod((s.dir / "tallyup.aaa").c_str(), 0444);
           },
       .error = P{75, 72},
       .page = Page::kOld,
       .temporary = Case::kAny},
      {.why = "a temporary page that is a directory",
       .setUp = [](Site& s) { MakeDirectory(s.dir / "tallyup.aaa"); },
       .error = P{75, 72},
       .page = Page::kOld,
       .temporary = Case::kAny},
      {.why = "a temporary page that is a named pipe",
       .setUp = [](Site& s) { MakeFifo(s.dir / "tallyup.aaa"); },
       .error = P{75, 72},
       .page = Page::kOld,
       .temporary = Case::kAny},
      // Whatever the delete command leaves in place is never counted: the
      // run stops right after it, before anything is counted.
      {.why = "a scratch listing that is a directory",
       .setUp = [](Site& s) { MakeDirectory(s.dir / "spit.dog"); },
       .error = P{75, 54},
       .page = Page::kOld},
      {.why = "a scratch listing that is a named pipe",
       .setUp = [](Site& s) { MakeFifo(s.dir / "spit.dog"); },
       .error = P{75, 54},
       .page = Page::kOld},
      {.why = "a temporary page that links to another file: the link goes, the file stays",
       .setUp =
           [](Site& s) {
             MakeVictim(s);
             Link("VICTIM", s.dir / "tallyup.aaa");
           },
       .error = std::nullopt,
       .page = Page::kNew,
       .temporary = Case::kAbsent,
       .check = VictimKept},
      {.why = "a temporary page that is a dangling link",
       .setUp =
           [](Site& s) {
             MakeVictim(s);
             Link(s.dir / "NEWFILE", s.dir / "tallyup.aaa");
           },
       .error = P{75, 72},
       .page = Page::kOld,
       .temporary = Case::kAny,
       .check = VictimKept},
      {.why = "a scratch listing that links to another file",
       .setUp =
           [](Site& s) {
             MakeVictim(s);
             Link("VICTIM", s.dir / "spit.dog");
           },
       .error = std::nullopt,
       .page = Page::kNew,
       .temporary = Case::kAbsent,
       .check = VictimKept},
      {.why = "a scratch listing that is a dangling link",
       .setUp =
           [](Site& s) {
             MakeVictim(s);
             Link(s.dir / "NEWFILE", s.dir / "spit.dog");
           },
       .error = P{75, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .check = VictimKept},
      {.why = "an empty read-only scratch listing the interpreter can neither delete nor fill",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "spit.dog", "");
             chmod((s.dir / "spit.dog").c_str(), 0444);
           },
       .error = P{75, 54},
       .page = Page::kOld},
      {.why = "a read-only scratch listing of an earlier run, its separator last",
       .setUp =
           [](Site& s) {
             WriteFile(s.dir / "spit.dog", "a\r\nb\r\nc\r\n---\r\n");
             chmod((s.dir / "spit.dog").c_str(), 0444);
           },
       .error = P{75, 54},
       .page = Page::kOld},
      {.why = "an interpreter that does nothing, and a scratch listing of an earlier run",
       .setUp = [](Site& s) { WriteFile(s.dir / "spit.dog", "a\r\n---\r\n"); },
       .error = P{75, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=/bin/true"}},
      {.why = "an interpreter that does nothing, and no scratch listing",
       .setUp = [](Site&) {},
       .error = P{53, 59},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=/bin/true"}},
  };
  for (const auto& c : cases) Check(c);
}

// Another process makes the temporary page's name again each time the run
// has removed what stood there: after a few tries the run stops (70 at 72)
// and writes nothing anywhere.
TEST(FaultFiles, ATemporaryPageNameTakenAgainAndAgainIs70At72) {
  Site site;
  WriteFile(site.dir / "tallyup.aaa", "stale\r\n");
  const auto result =
      faults::RunTallyup(site.dir.path(), {"index"}, {.faults = "create-new:tallyup.aaa=EEXIST"});
  EXPECT_EQ(faults::ErrorShown(result.out), (std::pair{70, 72})) << result.out;
  EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kOldPage));
  EXPECT_FALSE(Exists(site.dir / "tallyup.aaa")) << "the stale one is removed, no new one made";
}

// Append-only and immutable files: the delete command cannot remove them,
// and the run must not count what they hold.
TEST(FaultFiles, AScratchListingTheHostKeepsFromBeingDeletedIsNeverCounted) {
  using P = std::pair<int, int>;
  for (const auto& [why, flag] : {std::pair{"append-only", faults::kAppendOnlyFlag},
                                  std::pair{"immutable", faults::kImmutableFlag}}) {
    SCOPED_TRACE(why);
    Site site;
    WriteFile(site.dir / "spit.dog", "a\r\nb\r\n---\r\n");
    if (!faults::SetInodeFlag(site.dir / "spit.dog", flag, true)) {
      GTEST_SKIP() << "the file system or the user cannot set " << why;
    }
    const auto result = faults::RunTallyup(site.dir.path(), {"index"});
    EXPECT_EQ(faults::ErrorShown(result.out), (P{75, 54})) << result.out;
    EXPECT_EQ(result.exitCode, 75);
    EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kOldPage));
    EXPECT_EQ(ReadFile(site.dir / "spit.dog"), "a\r\nb\r\n---\r\n");
    faults::SetInodeFlag(site.dir / "spit.dog", flag, false);
  }
}

// The host keeps also root from replacing an immutable or append-only page:
// the delete's checks find it, before anything is replaced.
TEST(FaultFiles, APageTheHostKeepsFromBeingReplacedIsFoundByTheDeletesChecks) {
  using P = std::pair<int, int>;
  for (const auto& [why, flag] : {std::pair{"append-only", faults::kAppendOnlyFlag},
                                  std::pair{"immutable", faults::kImmutableFlag}}) {
    SCOPED_TRACE(why);
    Site site;
    if (!faults::SetInodeFlag(site.In("INDEX.HTM"), flag, true)) {
      GTEST_SKIP() << "the file system or the user cannot set " << why;
    }
    const auto result =
        faults::RunTallyup(site.dir.path(), {"index"}, {.faults = faults::kTemporaryPageKept});
    faults::SetInodeFlag(site.In("INDEX.HTM"), flag, false);
    EXPECT_EQ(faults::ErrorShown(result.out), (P{75, 117})) << result.out;
    EXPECT_EQ(result.exitCode, 75);
    EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kOldPage));
    EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"), CrLf(kNewPage));
  }
}

// The page's own attributes and its ACL go with it; where one cannot be
// carried, the page is not replaced by one more open to others.
TEST(FaultFiles, ThePagesAttributesGoWithItOrThePageStays) {
  {
    SCOPED_TRACE("carried");
    Site site;
    const std::string page = site.In("INDEX.HTM");
    if (setxattr(page.c_str(), "user.origin", "upload", 6, 0) != 0) {
      GTEST_SKIP() << "the file system keeps no user attributes here";
    }
    const auto result = faults::RunTallyup(site.dir.path(), {"index"});
    EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out;
    EXPECT_EQ(ReadFile(page), CrLf(kNewPage));
    char value[16] = {};
    EXPECT_EQ(getxattr(page.c_str(), "user.origin", value, sizeof value), 6);
  }
  {
    SCOPED_TRACE("not carried");
    Site site;
    const std::string page = site.In("INDEX.HTM");
    ASSERT_EQ(setxattr(page.c_str(), "user.origin", "upload", 6, 0), 0);
    const auto result = faults::RunTallyup(
        site.dir.path(), {"index"},
        {.faults = std::string("fsetxattr:user.=EPERM,") + faults::kTemporaryPageKept});
    EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(70, 118)) << result.out;
    EXPECT_EQ(result.exitCode, 70);
    EXPECT_EQ(ReadFile(page), CrLf(kOldPage));
    EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"), CrLf(kNewPage));
  }
}

TEST(FaultFiles, AnInterpreterThatIsNoProgram) {
  using P = std::pair<int, int>;
  // Files that are no programs, named by their full paths.
  TempDir files;
  WriteFile(files / "TEXT.COM", "not a program\n");
  // The start of an executable's header, and then nothing that fits.
  WriteFile(files / "JUNK.EXE",
            "\x7f"
            "ELF\x02\x01\x01 garbage");
  chmod((files / "JUNK.EXE").c_str(), 0755);
  const Case cases[] = {
      {.why = "COMSPEC names nothing",
       .setUp = [](Site&) {},
       .error = P{5, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=/no/such/interpreter"}},
      {.why = "COMSPEC names a directory",
       .setUp = [](Site&) {},
       .error = P{5, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=/"}},
      {.why = "COMSPEC is empty",
       .setUp = [](Site&) {},
       .error = P{5, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC="}},
      {.why = "COMSPEC names a drive that does not exist",
       .setUp = [](Site&) {},
       .error = P{5, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=D:\\TALLYCMD"}},
      {.why = "COMSPEC names a text file",
       .setUp = [](Site&) {},
       .error = P{5, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=" + (files / "TEXT.COM")}},
      {.why = "COMSPEC names garbage marked executable",
       .setUp = [](Site&) {},
       .error = P{5, 54},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=" + (files / "JUNK.EXE")}},
      {.why = "COMSPEC names a program that writes no listing",
       .setUp = [](Site&) {},
       .error = P{53, 59},
       .page = Page::kOld,
       .temporary = Case::kAbsent,
       .env = {"COMSPEC=/bin/true"}},
  };
  for (const auto& c : cases) Check(c);
}

// A COMSPEC that is not an absolute path would be looked up from the
// working directory, where anyone who may write it can put a program of
// that name: it is refused before anything runs, and no program of that
// name in the working directory or below it runs.
TEST(FaultFiles, ARelativeComspecIsRefusedAndNothingOfThatNameRuns) {
  TempDir marks;
  const std::string mark = marks / "planted.ran";
  const auto plant = [mark](const std::string& directory) {
    for (const char* name : {"tallycmd", "TALLYCMD"}) {
      WriteFile(directory + "/" + name, "#!/bin/sh\ntouch " + mark + "\n");
      chmod((directory + "/" + name).c_str(), 0755);
    }
  };
  for (const char* comspec : {"tallycmd", "TALLYCMD", ".\\tallycmd", "./tallycmd", "C:tallycmd",
                              "BIN\\TALLYCMD", "bin/tallycmd"}) {
    Check({comspec,
           [&](Site& s) {
             plant(s.dir.path());
             MakeDirectory(s.dir / "BIN");
             MakeDirectory(s.dir / "bin");
             plant(s.dir / "BIN");
             plant(s.dir / "bin");
           },
           std::pair{5, 54},
           Page::kOld,
           Case::kAbsent,
           {std::string("COMSPEC=") + comspec},
           "index",
           "",
           [&](Site&) { EXPECT_FALSE(Exists(mark)) << "a planted interpreter ran"; }});
  }
}

TEST(FaultFiles, ThePageOnAnotherFileSystemStaysAndTheNewOneWaitsBesideTheRun) {
  test_tools::OtherFileSystemDir other("tu");
  if (other.path().empty()) GTEST_SKIP() << "no other file system to write in";
  Site site;
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(other.path().c_str(), &a), 0);
  ASSERT_EQ(stat(site.dir.path().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  for (const char* name : {"INDEX.DAT", "INDEX.HTM"}) {
    WriteFile(other / name, ReadFile(site.In(name)));
    unlink(site.In(name).c_str());
  }
  // The argument names the page there in DOS form: the short name fits.
  std::string argument = other.path() + "\\index";
  for (char& ch : argument)
    if (ch == '/') ch = '\\';
  const auto result =
      faults::RunTallyup(site.dir.path(), {argument}, {.faults = faults::kTemporaryPageKept});
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(74, 118)) << result.out;
  EXPECT_EQ(result.exitCode, 74);
  // Standard error names the page, in the program's spelling and the host's.
  std::string dosName = argument + ".HTM";
  for (char& ch : dosName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(result.err, "tallyup: error 74 at step 118: " + dosName + " (" + other.path() +
                            "/INDEX.HTM): the page is on another file system than the working "
                            "directory\n");
  EXPECT_EQ(ReadFile(other / "INDEX.HTM"), CrLf(kOldPage));
  EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"), CrLf(kNewPage));
}

TEST(FaultFiles, TheRunOnAnotherFileSystemThanThePage) {
  test_tools::OtherFileSystemDir other("tu");
  if (other.path().empty()) GTEST_SKIP() << "no other file system to write in";
  // A DOS name has at most eight characters: so has the site's directory,
  // which for root stands where only root may write.
  Site site("", geteuid() == 0 ? "/" : "/tmp", "tu");
  struct stat a {
  }, b{};
  ASSERT_EQ(stat(other.path().c_str(), &a), 0);
  ASSERT_EQ(stat(site.dir.path().c_str(), &b), 0);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  // The run works in /dev/shm; the page stays in the temporary directory.
  const auto result = faults::RunTallyup(other.path(), {site.dir.path() + "/INDEX"},
                                         {.faults = faults::kTemporaryPageKept});
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(74, 118)) << result.out;
  EXPECT_EQ(result.exitCode, 74);
  EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kOldPage));
  EXPECT_EQ(ReadFile(other / "tallyup.aaa"), CrLf(kNewPage));
}

// Once the new page has taken the page's name, the page is replaced: a
// directory that cannot then be put on stable storage does not make the
// run report a page that was not replaced.
TEST(FaultFiles, ADirectoryThatCannotBeSyncedAfterTheRenameLeavesTheRunFinished) {
  Site site;
  const auto result =
      faults::RunTallyup(site.dir.path(), {"index"}, {.faults = "fsync-directory=EIO"});
  EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out;
  EXPECT_NE(result.out.find("FINISHED!"), std::string::npos);
  EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kNewPage));
  EXPECT_FALSE(Exists(site.In("tallyup.aaa")));
}

TEST(FaultFiles, ReadOnlyDirectoriesAreTheHostsAffair) {
  {
    SCOPED_TRACE("the page's directory");
    Site site("SUB");
    chmod((site.dir / "SUB").c_str(), 0555);
    const bool refused = HostRefusesWriting(site.dir / "SUB");
    const auto result =
        faults::RunTallyup(site.dir.path(), {"sub\\index"}, {.faults = faults::kTemporaryPageKept});
    const std::string page = ReadFile(site.In("INDEX.HTM"));
    if (refused) {
      EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(75, 117)) << result.out;
      EXPECT_EQ(result.exitCode, 75);
      EXPECT_EQ(page, CrLf(kOldPage));
      EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"), CrLf(kNewPage));
    } else {
      EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out;
      EXPECT_EQ(page, CrLf(kNewPage));
    }
  }
  {
    SCOPED_TRACE("the working directory");
    Site site;
    chmod(site.dir.path().c_str(), 0555);
    const bool refused = HostRefusesWriting(site.dir.path());
    const auto result = faults::RunTallyup(site.dir.path(), {"index"});
    const std::string page = ReadFile(site.In("INDEX.HTM"));
    if (refused) {
      // The interpreter cannot make the scratch listing.
      EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(53, 59)) << result.out;
      EXPECT_EQ(result.exitCode, 53);
      EXPECT_EQ(page, CrLf(kOldPage));
    } else {
      EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out;
      EXPECT_EQ(page, CrLf(kNewPage));
    }
  }
}

TEST(FaultFiles, ALinkedPageStaysALinkAndItsTargetIsReplacedWithItsPermissions) {
  Site site("REAL");
  chmod(site.In("INDEX.HTM").c_str(), 0640);
  ASSERT_EQ(symlink("REAL/INDEX.HTM", (site.dir / "INDEX.HTM").c_str()), 0);
  ASSERT_EQ(symlink("REAL/INDEX.DAT", (site.dir / "INDEX.DAT").c_str()), 0);
  const auto result = faults::RunTallyup(site.dir.path(), {"index"});
  ASSERT_FALSE(faults::ErrorShown(result.out)) << result.out;
  struct stat st {};
  ASSERT_EQ(lstat((site.dir / "INDEX.HTM").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(site.In("INDEX.HTM")), CrLf(kNewPage));
  ASSERT_EQ(stat(site.In("INDEX.HTM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace

// Started from a daemon or a broken pipeline: the screen goes nowhere, and
// the page is written all the same, with nothing of the screen in it.
TEST(FaultFiles, StandardHandlesThatAreClosedOrCannotBeWritten) {
  // A page long enough that its progress dots fill the screen's buffer
  // while the new page is open.
  std::vector<std::string> rest;
  for (int i = 0; i < 40000; ++i) rest.push_back("<P>" + std::to_string(i) + "</P>");
  const std::vector<std::string> oldPage = faults::PageLines({"<HTML>"}, {"old"}, rest);
  std::vector<std::string> newPage = {"<HTML>", faults::kStartMarker, "A: 2 files",
                                      "Total: 2 files", faults::kEndMarker};
  newPage.insert(newPage.end(), rest.begin(), rest.end());

  int noReader[2];
  ASSERT_EQ(pipe(noReader), 0);
  close(noReader[0]);
  using Handles = faults::BackgroundRun::Handles;
  const struct {
    const char* why;
    Handles handles;
  } cases[] = {
      {.why = "standard input and output closed",
       .handles = {.closeInput = true, .closeOutput = true}},
      {.why = "standard output closed", .handles = {.closeOutput = true}},
      {.why = "all three closed",
       .handles = {.closeInput = true, .closeOutput = true, .closeError = true}},
      {.why = "standard error closed", .handles = {.closeError = true}},
      {.why = "a full device as standard output", .handles = {.output = "/dev/full"}},
      {.why = "a pipe that nobody reads", .handles = {.outputDescriptor = noReader[1]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Site site;
    WriteFile(site.In("INDEX.HTM"), CrLf(oldPage));
    faults::BackgroundRun run(site.dir.path(), {"index"}, c.handles);
    const int status = run.Wait(30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(ReadFile(site.In("INDEX.HTM")) == CrLf(newPage))
        << "the page is not the new page: " << ReadFile(site.In("INDEX.HTM")).substr(0, 300);
    EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
  }
  close(noReader[1]);
}
