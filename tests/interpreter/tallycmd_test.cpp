// The real tallycmd, run in temporary directories the way TALLYUP runs it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "tests/tools/child_process.h"
#include "tests/tools/site_tools.h"
#include "tests/tools/test_tools.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::MakeDirectory;
using test_tools::ReadFile;
using test_tools::RunResult;
using test_tools::TempDir;
using test_tools::WriteFile;

// Sets nothing but the working directory, so a test that needs a further limit, such as the full
// disk test, starts from this and adds to it.
test_tools::RunOptions In(const std::string& cwd) {
  test_tools::RunOptions options;
  options.cwd = cwd;
  return options;
}

// The command goes over as one argument after /C, so its blanks, quotes, redirections and carriage
// returns reach the interpreter together and are its own to parse.
RunResult Tallycmd(const std::string& cwd, const std::string& command) {
  return test_tools::Run({test_tools::TallycmdExe(), "/C", command}, In(cwd));
}

// What one pass of TALLYUP's counting loop does for one listing path.
struct Pass {
  std::string listing;  // spit.dog afterwards
  std::string screen;   // everything on stdout and stderr
};

// Runs three separate processes whose only common state is spit.dog: delete it, append the
// listing, append the separator. Exit codes are not looked at, so a DIR that finds nothing is
// still followed by "---". The order matters because both writes append: without the delete, lines
// of an earlier pass would stay in front.
Pass RunPass(const std::string& cwd, const std::string& listingPath) {
  Pass pass;
  // The path is pasted in without quoting, so it may also carry switches or operators: "/a files"
  // becomes "dir/b /a files >>spit.dog".
  for (const std::string& command :
       {std::string("if exist spit.dog del spit.dog"), "dir/b " + listingPath + " >>spit.dog",
        std::string("echo --- >>spit.dog")}) {
    const RunResult result = Tallycmd(cwd, command);
    // Collects the output of all three commands, so an empty screen means that none of them
    // complained and that the listing went to the file alone.
    pass.screen += result.out + result.err;
  }
  pass.listing = ReadFile(cwd + "/spit.dog");
  return pass;
}

// "/tmp/x/y" as "C:\TMP\X\Y": the DOS form, upper case.
std::string UpperDosForm(const std::string& hostPath) {
  std::string form = "C:";
  // The host path must be absolute: its leading slash turns into the backslash after the drive, as
  // in "/tmp/x" to "C:\TMP\X". Changing the case of every component makes the interpreter match
  // each of them against the host's spelling.
  for (char c : hostPath) form += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return form;
}

// "/tmp/x/y" as "C:\tmp\x\y".
std::string DosForm(const std::string& hostPath) {
  std::string form = "C:";
  for (char c : hostPath) form += c == '/' ? '\\' : c;
  return form;
}

// Every file below `directory` with its bytes, and every directory.
std::map<std::string, std::string> Snapshot(const std::string& directory) {
  // Keyed by path, so two snapshots compare equal whatever order the directories were read in, and
  // a file added, removed or altered shows up as a difference.
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    const std::string path = entry.path().string();
    contents[path] = entry.is_directory() ? std::string("<dir>") : ReadFile(path);
  }
  return contents;
}

// Each test gets a new fixture and so a new tree. The working directory is one level below the
// temporary root, which leaves room beside it for files that a command could reach only by leaving
// its directory.
class TallycmdTest : public ::testing::Test {
 protected:
  // A site: 10 files and 2 directories, a hidden file, below the
  // working directory.
  void SetUp() override {
    MakeDirectory(work);
    MakeDirectory(site);
    for (int i = 0; i < 10; ++i) WriteFile(site + "/page" + std::to_string(i) + ".htm", "x");
    MakeDirectory(site + "/images");
    MakeDirectory(site + "/util");
    // The leading dot makes this the hidden entry; SiteNames() leaves it out, and tests that ask
    // for hidden names add it themselves.
    WriteFile(site + "/.htaccess", "deny");
  }

  // The names stand in byte order, the order the listings are expected in. Tests put ".htaccess"
  // or "README" at the front because a dot and capital letters sort before small letters.
  std::vector<std::string> SiteNames() const {
    std::vector<std::string> names = {"images"};
    for (int i = 0; i < 10; ++i) names.push_back("page" + std::to_string(i) + ".htm");
    names.push_back("util");
    return names;
  }

  // Must stay declared before the two paths, which are built from it in declaration order.
  TempDir root;
  const std::string work = root / "work";
  const std::string site = work + "/files";
};

TEST_F(TallycmdTest, APassListsEveryEntryOnItsOwnLineThenTheSeparator) {
  // The old lines are there to show that a pass starts afresh; the expected listing is just 12
  // names and the separator.
  WriteFile(work + "/spit.dog", "left over\r\nfrom before\r\n");
  std::vector<std::string> expected = SiteNames();
  expected.push_back("---");
  const Pass pass = RunPass(work, "files");
  EXPECT_EQ(pass.listing, CrLf(expected));
  EXPECT_EQ(pass.screen, "");
}

TEST_F(TallycmdTest, APathThatNamesNothingGivesOnlyTheSeparator) {
  MakeDirectory(work + "/empty");
  WriteFile(site + "/.only-hidden", "");
  for (const std::string path : {"nothing", "empty", "files\\nothing\\deeper", "files\\*.gif",
                                 "files\\page1.htm\\x", "..\\..\\..\\..\\..\\..\\..\\.."}) {
    const Pass pass = RunPass(work, path);
    EXPECT_EQ(pass.listing, "---\r\n") << path;
    EXPECT_EQ(pass.screen, "File not found\n") << path;
  }
  const Pass otherDrive = RunPass(work, "D:\\files");
  EXPECT_EQ(otherDrive.listing, "---\r\n");
  EXPECT_EQ(otherDrive.screen, "Invalid drive specification\n");
}

// The command becomes "dir/b  >>spit.dog". The first command of the pass deleted the file, and it
// is back in the listing because the redirection creates it before the directory is read.
TEST_F(TallycmdTest, AnEmptyPathListsTheWorkingDirectory) {
  // The scratch listing is open, and so listed, when DIR looks.
  EXPECT_EQ(RunPass(work, "").listing, CrLf({"files", "spit.dog", "---"}));
}

TEST_F(TallycmdTest, WildcardsListTheirMatches) {
  WriteFile(site + "/README", "");
  struct Case {
    std::string path;
    std::vector<std::string> expected;
  };
  std::vector<std::string> everything = SiteNames();
  everything.insert(everything.begin(), "README");
  const Case cases[] = {
      {.path = "files\\page?.htm",
       .expected = {"page0.htm", "page1.htm", "page2.htm", "page3.htm", "page4.htm", "page5.htm",
                    "page6.htm", "page7.htm", "page8.htm", "page9.htm"}},
      {.path = "files\\PAGE[1]*.HTM", .expected = {}},
      {.path = "files/*1.htm", .expected = {"page1.htm"}},
      {.path = "files\\*", .expected = everything},
      {.path = "files\\*.*", .expected = everything},
      {.path = "files\\u*", .expected = {"util"}},
      {.path = "files\\*.", .expected = {"README", "images", "util"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.expected;
    expected.push_back("---");
    EXPECT_EQ(RunPass(work, c.path).listing, CrLf(expected)) << c.path;
  }
}

// The switch may stand before or after the path. A bare /a adds hidden entries to the others,
// "/A:-D" leaves out directories but keeps hidden files (10 pages and .htaccess), and "/ad" keeps
// directories alone.
TEST_F(TallycmdTest, HiddenNamesOnlyWithA) {
  std::vector<std::string> expected = SiteNames();
  expected.insert(expected.begin(), ".htaccess");
  expected.push_back("---");
  EXPECT_EQ(RunPass(work, "/a files").listing, CrLf(expected));
  EXPECT_EQ(RunPass(work, "files /A:-D").listing,
            CrLf({".htaccess", "page0.htm", "page1.htm", "page2.htm", "page3.htm", "page4.htm",
                  "page5.htm", "page6.htm", "page7.htm", "page8.htm", "page9.htm", "---"}));
  EXPECT_EQ(RunPass(work, "files /ad").listing, CrLf({"images", "util", "---"}));
  // Spelling out a hidden name does not reveal it; without /a it counts as not found.
  EXPECT_EQ(RunPass(work, "files\\.htaccess").listing, "---\r\n");
}

TEST_F(TallycmdTest, NamesNoDosNameCanHoldStayOneLineEach) {
  const std::string odd = work + "/odd";
  MakeDirectory(odd);
  // Each of these characters comes out as an underscore: the comma, the quote, the line feed, the
  // carriage return and the semicolon. Blanks are kept. An unchanged "two\nlines" would take two
  // lines and raise the number of entries a reader counts: five files must give five lines and the
  // separator.
  for (const std::string name :
       {"a,b.htm", "say \"hi\".htm", "two\nlines", "cr\rhere", "semi;colon"})
    WriteFile(odd + "/" + name, "");
  EXPECT_EQ(RunPass(work, "odd").listing,
            CrLf({"a_b.htm", "cr_here", "say _hi_.htm", "semi_colon", "two_lines", "---"}));
}

TEST_F(TallycmdTest, TakesDosAndHostPathsCaseInsensitively) {
  MakeDirectory(site + "/My Files");
  WriteFile(site + "/My Files/doc.txt", "");
  WriteFile(site + "/util/tool.exe", "");
  struct Case {
    std::string path;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {.path = UpperDosForm(site) + "\\UTIL", .expected = {"tool.exe"}},
      {.path = site + "/util", .expected = {"tool.exe"}},
      {.path = "FILES\\UTIL", .expected = {"tool.exe"}},
      {.path = "files/util/", .expected = {"tool.exe"}},
      {.path = "c:files\\.\\images\\..\\util", .expected = {"tool.exe"}},
      {.path = "files\\UTIL\\TOOL.EXE", .expected = {"tool.exe"}},
      {.path = "./files/\"My Files\"", .expected = {"doc.txt"}},
      {.path = "\"files/my files\"", .expected = {"doc.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.expected;
    expected.push_back("---");
    EXPECT_EQ(RunPass(work, c.path).listing, CrLf(expected)) << c.path;
  }
}

TEST_F(TallycmdTest, AnExactSpellingWinsOverOtherCases) {
  // Two directories that differ in case alone, which needs a host file system that tells them
  // apart. The different file in each shows which one was chosen.
  MakeDirectory(work + "/Mixed");
  MakeDirectory(work + "/mixed");
  WriteFile(work + "/Mixed/upper", "");
  WriteFile(work + "/mixed/lower", "");
  EXPECT_EQ(RunPass(work, "mixed").listing, CrLf({"lower", "---"}));
  EXPECT_EQ(RunPass(work, "Mixed").listing, CrLf({"upper", "---"}));
  // Otherwise the first in byte order: "Mixed" before "mixed".
  EXPECT_EQ(RunPass(work, "MIXED").listing, CrLf({"upper", "---"}));
}

// A host name may end in a dot: "apache." beside "apache" is an entry of
// its own, found by its own spelling in every command; DOS's reading
// ("readme." is readme) holds where no entry is spelled so.
TEST_F(TallycmdTest, ANameThatEndsInADotIsTheEntrySpelledSo) {
  for (const char* file : {"apache./maven/a", "apache/maven/a", "apache/maven/b"}) {
    std::filesystem::create_directories(std::filesystem::path(work + "/" + file).parent_path());
    WriteFile(work + "/" + file, "");
  }
  WriteFile(work + "/readme", "");
  const std::string dosWork = DosForm(work);
  const struct {
    std::string path;
    std::vector<std::string> listed;
  } cases[] = {
      {.path = "apache.", .listed = {"maven"}},
      {.path = "APACHE.\\MAVEN", .listed = {"a"}},
      {.path = "apache.\\maven\\b", .listed = {}},
      {.path = "apache\\maven", .listed = {"a", "b"}},
      {.path = "apache.\\maven\\*", .listed = {"a"}},
      {.path = "/s apache.",
       .listed = {dosWork + "\\apache.\\maven", dosWork + "\\apache.\\maven\\a"}},
      {.path = "/s apache",
       .listed = {dosWork + "\\apache\\maven", dosWork + "\\apache\\maven\\a",
                  dosWork + "\\apache\\maven\\b"}},
      {.path = "readme.", .listed = {"readme"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected = c.listed;
    expected.push_back("---");
    EXPECT_EQ(RunPass(work, c.path).listing, CrLf(expected)) << c.path;
  }
  EXPECT_EQ(Tallycmd(work, "if exist apache.\\maven\\b echo yes").out, "");
  EXPECT_EQ(Tallycmd(work, "if exist apache\\maven\\b echo yes").out, "yes\n");
  Tallycmd(work, "echo made >apache.\\maven\\c");
  EXPECT_EQ(ReadFile(work + "/apache./maven/c"), "made\r\n");
  EXPECT_FALSE(Exists(work + "/apache/maven/c"));
  Tallycmd(work, "del apache.\\maven\\a");
  EXPECT_FALSE(Exists(work + "/apache./maven/a"));
  EXPECT_TRUE(Exists(work + "/apache/maven/a"));
  // What nothing is spelled as is made under its DOS reading.
  Tallycmd(work, "echo new >fresh.");
  EXPECT_TRUE(Exists(work + "/fresh"));
}

TEST_F(TallycmdTest, RecursiveListingsGiveFullDosPaths) {
  WriteFile(site + "/util/tool.exe", "");
  // A hidden directory is neither listed nor entered, so "hidden-below" must not turn up in the
  // recursive listing although that file's own name has no leading dot.
  MakeDirectory(site + "/.cache");
  WriteFile(site + "/.cache/hidden-below", "");
  const std::string dosSite = DosForm(site);
  std::vector<std::string> expected;
  // Entries of the start directory come first, then those of its subdirectories. images is empty
  // and adds no line, so util's tool.exe is the only one from below.
  for (const std::string& name : SiteNames()) expected.push_back(dosSite + "\\" + name);
  expected.push_back(dosSite + "\\util\\tool.exe");
  expected.push_back("---");
  EXPECT_EQ(RunPass(work, "/s files").listing, CrLf(expected));
  // A name is looked for in every directory of the tree.
  WriteFile(site + "/TOOL.EXE", "");
  // With /s the last component is a pattern tried in each directory without regard to case. An
  // exact spelling does not win here: both TOOL.EXE and tool.exe are reported, whichever way the
  // command spells the name.
  EXPECT_EQ(RunPass(work, "/s files\\tool.exe").listing,
            CrLf({dosSite + "\\TOOL.EXE", dosSite + "\\util\\tool.exe", "---"}));
  EXPECT_EQ(RunPass(work, "/s files\\TOOL.exe").listing,
            CrLf({dosSite + "\\TOOL.EXE", dosSite + "\\util\\tool.exe", "---"}));
  // The part before the last component must be an existing directory. There is no "only" below
  // files, so no search starts.
  EXPECT_EQ(RunPass(work, "/s /b files\\only\\below").listing, "---\r\n");
  WriteFile(site + "/images/logo.gif", "");
  // The start directory has no such file itself; the match comes from images alone.
  EXPECT_EQ(RunPass(work, "/s files\\LOGO.GIF").listing,
            CrLf({dosSite + "\\images\\logo.gif", "---"}));
  EXPECT_EQ(RunPass(work, "/s files\\*.exe").listing,
            CrLf({dosSite + "\\TOOL.EXE", dosSite + "\\util\\tool.exe", "---"}));
}

TEST_F(TallycmdTest, ALargeDirectoryIsListedWholeAndInOrder) {
  // More names than fit in one piece of output or in the memory a command
  // usually needs: the listing still comes whole, sorted, a line each.
  const std::string big = work + "/big";
  MakeDirectory(big);
  std::vector<std::string> names;
  // Created in descending order, so a listing that merely kept the order of creation would not
  // pass. A line takes 46 to 49 bytes with its CR LF, about 146,000 bytes in all.
  for (int i = 2999; i >= 0; --i) {
    const std::string name = "entry-" + std::to_string(i) + "-with-a-name-long-enough-to-count.htm";
    WriteFile(big + "/" + name, "");
    names.push_back(name);
  }
  // Byte order, not numeric order: "entry-1-" comes before "entry-10-", because "-" sorts before
  // "0", and both come before "entry-2-".
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = names;
  expected.push_back("---");
  EXPECT_EQ(RunPass(work, "big").listing, CrLf(expected));
  std::vector<std::string> full;
  for (const std::string& name : names) full.push_back(DosForm(big) + "\\" + name);
  full.push_back("---");
  // big has no subdirectories, so the recursive listing has the same names in the same order, with
  // longer lines.
  EXPECT_EQ(RunPass(work, "/s big").listing, CrLf(full));
}

// A tree deeper than the host's paths reach (PATH_MAX is 4096 bytes, the
// chain's deepest path some 6000) is walked whole, each directory reached
// from the one above it, and within a small limit on open files too.
TEST_F(TallycmdTest, ARecursiveWalkGoesAsDeepAsTheTree) {
  const std::vector<std::string> entries =
      test_tools::MakeChain(work + "/top", 3000, {0, 1, 100, 1000, 2999, 3000});
  ASSERT_EQ(entries.size(), 3006u);
  std::vector<std::string> listed;
  for (const std::string& entry : entries) listed.push_back(DosForm(work + "/top/" + entry));
  std::vector<std::string> expected = listed;
  expected.push_back("---");
  const Pass pass = RunPass(work, "/s top");
  EXPECT_EQ(pass.listing, CrLf(expected));
  EXPECT_EQ(pass.screen, "");
  test_tools::RunOptions fewHandles = In(work);
  fewHandles.openFileLimit = 8;
  const RunResult result =
      test_tools::Run({test_tools::TallycmdExe(), "/C", "dir/b /s top"}, fewHandles);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.out == test_tools::Lf(listed))
      << "8 handles: " << result.out.size() << " bytes";
}

// Who the test is not: a user who may not read root's directories when the
// test runs as root, the test's own user otherwise, in which case the
// directory is taken out of its own reach.
struct AnotherUser {
  std::optional<unsigned> user;
  AnotherUser(const std::string& root, const std::string& home, const std::string& locked) {
    if (geteuid() == 0) {
      user = 1234;
      chmod(root.c_str(), 0755);
      EXPECT_EQ(chown(home.c_str(), *user, *user), 0);
      chmod(locked.c_str(), 0700);
    } else {
      chmod(locked.c_str(), 0);
    }
  }
};

// A directory below the start that cannot be opened is named on the screen
// with why, and everything else is listed: a walk is never cut short in
// silence. The command has not done all its work.
TEST_F(TallycmdTest, ADirectoryTheWalkCannotOpenIsNamedAndTheRestListed) {
  WriteFile(site + "/util/tool.exe", "");
  MakeDirectory(site + "/util/locked");
  MakeDirectory(site + "/util/locked/inner");
  WriteFile(site + "/util/locked/secret", "");
  WriteFile(site + "/util/zz.txt", "");
  const AnotherUser other(root.path(), work, site + "/util/locked");
  test_tools::RunOptions options = In(work);
  options.user = other.user;
  const RunResult result =
      test_tools::Run({test_tools::TallycmdExe(), "/C", "dir/b /s files >>spit.dog"}, options);
  const std::string dosSite = DosForm(site);
  std::vector<std::string> expected;
  for (const std::string& name : SiteNames()) expected.push_back(dosSite + "\\" + name);
  for (const char* name : {"util\\locked", "util\\tool.exe", "util\\zz.txt"})
    expected.push_back(dosSite + "\\" + name);
  EXPECT_EQ(ReadFile(work + "/spit.dog"), CrLf(expected));
  EXPECT_EQ(result.err, "Directory not listed - " + dosSite + "\\util\\locked: Access denied\n");
  EXPECT_EQ(result.exitCode, 1);
}

TEST_F(TallycmdTest, ALinkBackUpTheTreeDoesNotMakeTheWalkEndless) {
  ASSERT_EQ(symlink("..", (site + "/util/up").c_str()), 0);
  ASSERT_EQ(symlink("../..", (site + "/images/up2").c_str()), 0);
  const std::string dosSite = DosForm(site);
  std::vector<std::string> expected;
  for (const std::string& name : SiteNames()) expected.push_back(dosSite + "\\" + name);
  // Both links are entries of their directories; neither is entered.
  for (const std::string name : {"images\\up2", "util\\up"})
    expected.push_back(dosSite + "\\" + name);
  expected.push_back("---");
  EXPECT_EQ(RunPass(work, "/s files").listing, CrLf(expected));
}

TEST_F(TallycmdTest, ARecursiveWalkListsLinksButNeverEntersThem) {
  WriteFile(site + "/util/tool.exe", "");
  // A link to a directory of the tree, one back up to the tree's own
  // parent, one to the host's root: each is an entry, none a way in.
  ASSERT_EQ(symlink("../util", (site + "/images/alias").c_str()), 0);
  ASSERT_EQ(symlink("/", (site + "/images/top").c_str()), 0);
  ASSERT_EQ(symlink("..", (site + "/util/up").c_str()), 0);
  const std::string dosSite = DosForm(site);
  std::vector<std::string> expected;
  for (const std::string& name : SiteNames()) expected.push_back(dosSite + "\\" + name);
  for (const std::string name : {"images\\alias", "images\\top", "util\\tool.exe", "util\\up"})
    expected.push_back(dosSite + "\\" + name);
  expected.push_back("---");
  EXPECT_EQ(RunPass(work, "/s files").listing, CrLf(expected));
}

TEST_F(TallycmdTest, ALinkGivenAsThePathIsFollowedToItsDirectory) {
  // The walk starts where the link leads; the link to its own parent in
  // there is listed and bounds nothing but itself.
  ASSERT_EQ(symlink("files", (work + "/site").c_str()), 0);
  ASSERT_EQ(symlink("..", (site + "/util/up").c_str()), 0);
  // The paths are built on the link's name, not on that of the directory it leads to, and in the
  // host's spelling, although the command says SITE.
  const std::string dosLink = DosForm(work + "/site");
  std::vector<std::string> expected;
  for (const std::string& name : SiteNames()) expected.push_back(dosLink + "\\" + name);
  expected.push_back(dosLink + "\\util\\up");
  expected.push_back("---");
  EXPECT_EQ(RunPass(work, "/s /b SITE").listing, CrLf(expected));
}

TEST_F(TallycmdTest, AnotherFileSystemBelowTheStartIsListedButNotEntered) {
  struct stat dev {
  }, shm{};
  if (stat("/dev", &dev) != 0 || stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
    GTEST_SKIP() << "no other file system at /dev/shm";
  // Something to find in there if the walk went in.
  TempDir other("/dev/shm");
  WriteFile(other / "inside", "");
  const RunResult result = Tallycmd(work, "dir /s /b C:\\DEV");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(("\n" + result.out).find("\nC:\\dev\\shm\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("C:\\dev\\shm\\"), std::string::npos) << result.out;
  // A link to it from the tree is a link: listed, not entered.
  ASSERT_EQ(symlink(other.path().c_str(), (site + "/elsewhere").c_str()), 0);
  const std::string listing = RunPass(work, "/s files").listing;
  EXPECT_NE(listing.find(DosForm(site) + "\\elsewhere\r\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("inside"), std::string::npos) << listing;
}

TEST_F(TallycmdTest, RedirectionNeverWritesThroughALink) {
  // What another user may leave at the scratch listing's name between the
  // delete command and the listing: a symbolic link to a file, one to a
  // file not there yet, a second name of a file.
  const std::string secret = root / "secret";
  const std::string missing = root / "missing";
  struct Case {
    std::string what;
    std::function<int()> plant;
  };
  const Case cases[] = {
      {.what = "a symbolic link to a file",
       .plant = [&] { return symlink(secret.c_str(), (work + "/spit.dog").c_str()); }},
      {.what = "a symbolic link to nothing",
       .plant = [&] { return symlink(missing.c_str(), (work + "/spit.dog").c_str()); }},
      {.what = "a hard link",
       .plant = [&] { return link(secret.c_str(), (work + "/spit.dog").c_str()); }},
  };
  for (const Case& c : cases) {
    for (const std::string command :
         {"dir/b files >>spit.dog", "echo --- >>spit.dog", "echo --- >spit.dog",
          "if not exist nothing echo x >SPIT.DOG"}) {
      WriteFile(secret, "for root only\r\n");
      ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
      unlink((work + "/spit.dog").c_str());
      ASSERT_EQ(c.plant(), 0) << c.what;
      const RunResult result = Tallycmd(work, command);
      EXPECT_EQ(result.err, "Access denied\n") << c.what << ": " << command;
      EXPECT_EQ(result.exitCode, 1) << c.what << ": " << command;
      EXPECT_EQ(ReadFile(secret), "for root only\r\n") << c.what << ": " << command;
      EXPECT_FALSE(Exists(missing)) << c.what << ": " << command;
    }
  }
}

TEST_F(TallycmdTest, HostileListingPathsTouchNothingButTheScratchListing) {
  WriteFile(work + "/victim", "precious\r\n");
  WriteFile(work + "/index.htm", "<html>page</html>\r\n");
  WriteFile(root / "page.htm", "<html>above</html>\r\n");
  // Each path ends up in the middle of the DIR command: "x >victim" gives "dir/b x >victim
  // >>spit.dog", with two redirections. The others try pipes, "&", "^", input redirection,
  // unbalanced quotes and a carriage return that could cut the command short. "files >nul" must
  // not leave a file of that name behind.
  const std::string paths[] = {
      "files >victim",    "files >>victim",      "x >index.htm",  "files >..\\page.htm",
      "x >>..\\page.htm", "\"x >victim\"",       "x \">victim\"", ">victim",
      "files | del *.*",  "| echo gone >victim", "x < victim",    "x >victim \"",
      ">victim\r",        "files\r>victim",      "x & del *.*",   "x ^>victim",
      "files >nul",
  };
  for (const std::string& path : paths) {
    // Taken from the root and not from the working directory, so that a change to page.htm one
    // level up is noticed too.
    auto before = Snapshot(root.path());
    const Pass pass = RunPass(work, path);
    auto after = Snapshot(root.path());
    // The scratch listing is the one thing allowed to change. It is missing from the first
    // snapshot of the first round, and erasing an absent key does nothing.
    before.erase(work + "/spit.dog");
    after.erase(work + "/spit.dog");
    EXPECT_EQ(after, before) << path;
    // Whatever it listed, the separator is the scratch listing's last line.
    EXPECT_TRUE(pass.listing.ends_with("---\r\n")) << path;
  }
}

TEST_F(TallycmdTest, DelRemovesFilesButNeverHiddenOrReadOnlyOnes) {
  WriteFile(work + "/a.txt", "");
  WriteFile(work + "/b.txt", "");
  WriteFile(work + "/keep.htm", "");
  WriteFile(work + "/.hidden.txt", "");
  WriteFile(work + "/locked.txt", "locked");
  ASSERT_EQ(chmod((work + "/locked.txt").c_str(), 0444), 0);
  MakeDirectory(work + "/dir.txt");

  const RunResult result = Tallycmd(work, "DEL *.TXT");
  EXPECT_EQ(result.err, "Access denied\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(Exists(work + "/a.txt"));
  EXPECT_FALSE(Exists(work + "/b.txt"));
  EXPECT_TRUE(Exists(work + "/keep.htm"));
  EXPECT_TRUE(Exists(work + "/.hidden.txt"));
  EXPECT_TRUE(Exists(work + "/dir.txt"));
  EXPECT_EQ(ReadFile(work + "/locked.txt"), "locked");  // also when run as root

  EXPECT_EQ(Tallycmd(work, "erase LOCKED.TXT").err, "Access denied\n");
  EXPECT_TRUE(Exists(work + "/locked.txt"));
  EXPECT_EQ(Tallycmd(work, "del .hidden.txt").err, "File not found\n");
  EXPECT_EQ(Tallycmd(work, "del dir.txt").err, "File not found\n");
  EXPECT_EQ(Tallycmd(work, "del gone.txt").err, "File not found\n");

  const RunResult removed = Tallycmd(work, "del Keep.Htm");
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_EQ(removed.err, "");
  EXPECT_FALSE(Exists(work + "/keep.htm"));
}

TEST_F(TallycmdTest, IfExistRunsItsCommandOnlyWhenAFileStands) {
  // The delete command with no scratch listing does nothing and says nothing.
  const RunResult none = Tallycmd(work, "if exist spit.dog del spit.dog");
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out + none.err, "");

  EXPECT_EQ(Tallycmd(work, "IF NOT EXIST made.txt ECHO first >made.txt").exitCode, 0);
  EXPECT_EQ(ReadFile(work + "/made.txt"), "first\r\n");
  // A command that does not run opens nothing: its target is not emptied.
  EXPECT_EQ(Tallycmd(work, "if not exist MADE.TXT echo second >made.txt").exitCode, 0);
  EXPECT_EQ(ReadFile(work + "/made.txt"), "first\r\n");

  EXPECT_EQ(Tallycmd(work, "if exist m*.txt echo yes").out, "yes\n");
  EXPECT_EQ(Tallycmd(work, "if exist files echo directories are no files").out, "");
  EXPECT_EQ(Tallycmd(work, "if exist files\\.htaccess echo hidden").out, "hidden\n");
  EXPECT_EQ(Tallycmd(work, "if not exist d:\\x echo no drive").out, "no drive\n");
  EXPECT_EQ(Tallycmd(work, "if exist made.txt").err, "Syntax error\n");
}

TEST_F(TallycmdTest, RedirectionCreatesAppendsAndTruncatesOnlyItsTarget) {
  EXPECT_EQ(Tallycmd(work, "echo one >New.Txt").exitCode, 0);
  EXPECT_EQ(test_tools::ListNames(work), (std::vector<std::string>{"New.Txt", "files"}));
  Tallycmd(work, "echo two >>NEW.TXT");
  EXPECT_EQ(ReadFile(work + "/New.Txt"), "one\r\ntwo\r\n");
  Tallycmd(work, "echo three> new.txt");
  EXPECT_EQ(ReadFile(work + "/New.Txt"), "three\r\n");
  EXPECT_EQ(test_tools::ListNames(work), (std::vector<std::string>{"New.Txt", "files"}));

  ASSERT_EQ(chmod((work + "/New.Txt").c_str(), 0444), 0);
  const RunResult locked = Tallycmd(work, "echo four >>new.txt");
  EXPECT_EQ(locked.err, "Access denied\n");
  EXPECT_EQ(locked.exitCode, 1);
  EXPECT_EQ(ReadFile(work + "/New.Txt"), "three\r\n");

  EXPECT_EQ(Tallycmd(work, "echo x >files").err, "Access denied\n");
  EXPECT_EQ(Tallycmd(work, "echo x >nodir\\out").err, "File creation error\n");
  EXPECT_EQ(Tallycmd(work, "echo x >d:out").err, "Invalid drive specification\n");
  EXPECT_EQ(Tallycmd(work, "echo x >out*").err, "File creation error\n");
}

TEST_F(TallycmdTest, AFullDiskIsReportedAndEndsTheCommand) {
  test_tools::RunOptions options = In(work);
  options.fileSizeLimit = 40;
  const RunResult result =
      test_tools::Run({test_tools::TallycmdExe(), "/C", "dir/b files >>spit.dog"}, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Insufficient disk space\n");
  EXPECT_EQ(ReadFile(work + "/spit.dog").size(), 40u);
}

TEST_F(TallycmdTest, EchoAndRem) {
  struct Case {
    std::string command;
    std::string out;
  };
  const Case cases[] = {
      {.command = "echo ---", .out = "---\n"},
      {.command = "ECHO", .out = "ECHO is on\n"},
      {.command = "echo   ", .out = "ECHO is on\n"},
      {.command = "echo.", .out = "\n"},
      {.command = "echo a  \"b\"  c   ", .out = "a  \"b\"  c\n"},
      {.command = "echo off", .out = ""},
      {.command = "rem anything at all", .out = ""},
      {.command = "REM", .out = ""},
  };
  for (const Case& c : cases) {
    const RunResult result = Tallycmd(work, c.command);
    EXPECT_EQ(result.out, c.out) << c.command;
    EXPECT_EQ(result.err, "") << c.command;
    EXPECT_EQ(result.exitCode, 0) << c.command;
  }
}

TEST_F(TallycmdTest, StartsOnlyWithC) {
  const RunResult usage = test_tools::Run({test_tools::TallycmdExe()});
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err.find("Usage: tallycmd /C command\n"), std::string::npos);
  EXPECT_EQ(test_tools::Run({test_tools::TallycmdExe(), "dir"}).exitCode, 1);

  // Lower case /c, and the command in several words.
  const RunResult words =
      test_tools::Run({test_tools::TallycmdExe(), "/c", "echo", "two", "words"}, In(work));
  EXPECT_EQ(words.out, "two words\n");
  // The command ends at its CR.
  const RunResult cut = Tallycmd(work, "echo kept\rdel files\\*.*");
  EXPECT_EQ(cut.out, "kept\n");
  EXPECT_TRUE(Exists(site + "/page0.htm"));
}

TEST_F(TallycmdTest, UnknownCommandsAndRefusalsDoNothing) {
  const auto before = Snapshot(root.path());
  for (const std::string command : {"copy files\\*.* x", "format c:", "del files\\*.* | echo"}) {
    const RunResult result = Tallycmd(work, command);
    EXPECT_EQ(result.exitCode, 1) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_TRUE(result.err.ends_with("\n")) << command;
  }
  EXPECT_EQ(Tallycmd(work, "copy a b >out").err, "Bad command or file name\n");
  EXPECT_EQ(Snapshot(root.path()), before);
}

// A message that quotes the command line shows its control bytes escaped,
// so that no list file's text acts on the terminal or the log.
TEST_F(TallycmdTest, AMessageQuotesTheCommandLineWithItsControlBytesEscaped) {
  for (const std::string verb : {"dir/b", "del"}) {
    const RunResult result = Tallycmd(work, verb + " files x\x1b]0;OWNED\a\x1b[2J\x7f");
    EXPECT_EQ(result.err, "Too many parameters - x\\x1b]0;OWNED\\x07\\x1b[2J\\x7f\n") << verb;
  }
}

TEST_F(TallycmdTest, DirWithoutBShowsNamesAndSizes) {
  WriteFile(site + "/util/tool.exe", "12345");
  const RunResult result = Tallycmd(work, "dir files\\util");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("tool.exe"), std::string::npos);
  EXPECT_NE(result.out.find(" 5\n"), std::string::npos);
  EXPECT_EQ(Tallycmd(work, "dir files\\util /b").out, "tool.exe\n");
}

// Started with a standard handle closed: no file or directory the command
// opens takes its number, so that neither the listing nor a message ends up
// where the other belongs, and what is written to it goes to the null device.
TEST_F(TallycmdTest, AClosedStandardHandleIsNeverAFileOfTheCommand) {
  test_tools::RunOptions options = In(work);
  // Standard output closed: the directory read is no screen, and an echo
  // that opens nothing before it writes is written all the same.
  for (const char* command : {"dir/b files", "echo nowhere"}) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t pid = test_tools::StartChild({test_tools::TallycmdExe(), "/C", command}, options,
                                             {.error = errors[1]});
    close(errors[1]);
    std::string screen;
    char buffer[256];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) screen.append(buffer, n);
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << ": " << screen;
    EXPECT_EQ(screen, "") << command;
  }

  // Standard error closed: the message is not written into the listing.
  const int output = open("/dev/null", O_WRONLY);
  int status = 0;
  const pid_t pid = test_tools::StartChild(
      {test_tools::TallycmdExe(), "/C", "dir/b nothing >>spit.dog"}, options, {.output = output});
  close(output);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(ReadFile(work + "/spit.dog"), "");
}

// A relative name is reached from the working directory itself, never
// through the directory's path: another process keeps moving the working
// directory away and putting an empty one under its name, and the passes
// write only into their own directory, never into the one put in its place.
TEST_F(TallycmdTest, RelativeNamesAreReachedFromTheWorkingDirectoryItself) {
  const std::string moved = root / "moved";
  // Opened before the moving starts. The handle stays with the directory itself, whatever name it
  // has at the moment.
  const int handle = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  const pid_t mover = fork();
  ASSERT_GE(mover, 0);
  if (mover == 0) {
    // One round moves the directory away, puts an empty one in its place, removes that and moves
    // the first one back. rmdir fails on a directory that is not empty, so exit code 1 reports
    // that something was written there. _exit keeps the child from running the test program's own
    // cleanup.
    for (;;) {
      if (rename(work.c_str(), moved.c_str()) != 0) continue;
      if (mkdir(work.c_str(), 0755) == 0 && rmdir(work.c_str()) != 0) _exit(1);  // written into
      rename(moved.c_str(), work.c_str());
    }
  }
  test_tools::RunOptions options;
  options.cwdHandle = handle;
  const std::string expected = CrLf(SiteNames()) + "---\r\n";
  int passes = 0;
  bool moverFailed = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until && !moverFailed) {
    std::string screen;
    for (const char* command :
         {"if exist spit.dog del spit.dog", "dir/b files >>spit.dog", "echo --- >>spit.dog"}) {
      const RunResult result = test_tools::Run({test_tools::TallycmdExe(), "/C", command}, options);
      screen += result.out + result.err;
    }
    EXPECT_EQ(screen, "");
    // Read through the handle, because the path may name the empty directory just now. If the file
    // cannot be opened, bytes stays empty and the comparison fails.
    const int listing = openat(handle, "spit.dog", O_RDONLY | O_CLOEXEC);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; listing >= 0 && (n = read(listing, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, n);
    }
    if (listing >= 0) close(listing);
    EXPECT_EQ(bytes, expected) << "pass " << passes;
    ++passes;
    int status = 0;
    // WNOHANG gives 0 while the mover runs. It returns the mover's id only once that has ended,
    // which it does by itself only after finding something in its empty directory.
    moverFailed = waitpid(mover, &status, WNOHANG) == mover;
  }
  kill(mover, SIGKILL);
  int status = 0;
  const bool ended = waitpid(mover, &status, 0) == mover;
  EXPECT_FALSE(moverFailed) << "a pass wrote into the directory put in the working one's place";
  EXPECT_TRUE(ended && WIFSIGNALED(status)) << "the mover ended by itself";
  // The directory back under its name, whatever the mover was doing.
  if (!Exists(site)) {
    rmdir(work.c_str());
    ASSERT_EQ(rename(moved.c_str(), work.c_str()), 0);
  }
  close(handle);
  EXPECT_GT(passes, 0);
}

// A working directory removed under the interpreter names nothing: every
// name in it, relative or not climbing out of it, is not found, and nothing
// is made anywhere.
TEST_F(TallycmdTest, InAWorkingDirectoryThatIsGoneNothingIsFoundOrMade) {
  const std::string gone = root / "gone";
  MakeDirectory(gone);
  const int handle = open(gone.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  test_tools::RunOptions options;
  options.cwdHandle = handle;
  for (const char* command : {"dir/b", "dir/b sub", "dir/b ..\\gone", "echo a >f",
                              "echo a >>spit.dog", "if exist f echo y", "del f"}) {
    SCOPED_TRACE(command);
    const RunResult result = test_tools::Run({test_tools::TallycmdExe(), "/C", command}, options);
    EXPECT_EQ(result.out + result.err, "File not found\n");
    EXPECT_EQ(result.exitCode, 1);
  }
  close(handle);
  EXPECT_FALSE(Exists(gone));
}

}  // namespace
