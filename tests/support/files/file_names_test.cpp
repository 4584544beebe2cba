#include "support/files/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/failures.h"
#include "support/errors/raise.h"
#include "tests/support/files/files_test_support.h"

namespace files_test {
namespace {

using files::ApplyNameRules;
using files::DosName;

// A working directory of the host's own spelling, which the rules never
// judge: lower case, a forbidden character, far more than eight characters.
const std::vector<std::string> kHostDirectory = {"srv", "Web+Sites", "a-rather-long-name"};
const std::string kHere = "C:\\SRV\\WEB+SITES\\A-RATHER-LONG-NAME\\";

std::vector<std::string> HostDirectory() { return kHostDirectory; }

struct NameCase {
  const char* why;
  std::string name;
  std::string fullName;  // empty when the rules raise `error`
  int error = 0;
};

TEST(NameRules, MakeFullNamesOrRaiseTheirNumbers) {
  const std::vector<NameCase> cases = {
      {.why = "relative: the current directory in front, upper-cased",
       .name = "index.htm",
       .fullName = kHere + "INDEX.HTM"},
      {.why = "the drive letter of the one drive, in either case",
       .name = "c:index.htm",
       .fullName = kHere + "INDEX.HTM"},
      {.why = "both separators from the root", .name = "\\sub/x.dat", .fullName = "C:\\SUB\\X.DAT"},
      {.why = "another drive: its current directory cannot be had",
       .name = "d:index.htm",
       .fullName = "",
       .error = 68},
      {.why = "another drive, from its root", .name = "D:\\X.DAT", .fullName = "D:\\X.DAT"},
      {.why = "a blank counts like a letter", .name = "A B.DAT", .fullName = kHere + "A B.DAT"},
      {.why = "bytes above 7Fh pass unchanged",
       .name = "\xE9t\xE9.txt",
       .fullName = kHere + "\xE9T\xE9.TXT"},
      {.why = "plus", .name = "a+b.dat", .fullName = "", .error = 64},
      {.why = "double quote", .name = "a\"b", .fullName = "", .error = 64},
      {.why = "comma", .name = "a,b", .fullName = "", .error = 64},
      {.why = "colon after the drive", .name = "c:a:b", .fullName = "", .error = 64},
      {.why = "semicolon", .name = "a;b", .fullName = "", .error = 64},
      {.why = "angle brackets", .name = "a<b", .fullName = "", .error = 64},
      {.why = "equals", .name = "a=b", .fullName = "", .error = 64},
      {.why = "brackets", .name = "a[1]", .fullName = "", .error = 64},
      {.why = "bar", .name = "a|b", .fullName = "", .error = 64},
      {.why = "a byte below 20h", .name = "a\tb", .fullName = "", .error = 64},
      {.why = "a byte below 20h: 1Fh", .name = "a\x1F", .fullName = "", .error = 64},
      {.why = "'.' is removed", .name = ".\\x", .fullName = kHere + "X"},
      {.why = "'..' steps back into the working directory",
       .name = "..\\..\\x",
       .fullName = "C:\\SRV\\X"},
      {.why = "'..' to the root", .name = "..\\..\\..\\x", .fullName = "C:\\X"},
      {.why = "'..' above the root", .name = "..\\..\\..\\..\\x", .fullName = "", .error = 64},
      {.why = "'..' above the root from the root", .name = "\\..\\x", .fullName = "", .error = 64},
      {.why = "'...'", .name = "...\\x", .fullName = "", .error = 64},
      {.why = "a name beginning with a dot", .name = ".htaccess", .fullName = "", .error = 64},
      {.why = "'..' going on", .name = "..x", .fullName = "", .error = 64},
      {.why = "a second dot", .name = "a.b.c", .fullName = "", .error = 64},
      {.why = "the extension is cut to three", .name = "page.html", .fullName = kHere + "PAGE.HTM"},
      {.why = "eight before the dot", .name = "abcdefgh.txt", .fullName = kHere + "ABCDEFGH.TXT"},
      {.why = "nine before the dot", .name = "abcdefghi.txt", .fullName = "", .error = 64},
      {.why = "nine without a dot: a dot before the ninth",
       .name = "abcdefghi",
       .fullName = kHere + "ABCDEFGH.I"},
      {.why = "a long name without a dot keeps four after the ninth",
       .name = "abcdefghijklmn",
       .fullName = kHere + "ABCDEFGH.IJKL"},
      {.why = "a trailing dot names the file without extension",
       .name = "readme.",
       .fullName = kHere + "README"},
      {.why = "directories follow the same rules",
       .name = "longdirectory\\x",
       .fullName = kHere + "LONGDIRE.CTOR\\X"},
      {.why = "a name ending at a separator is no file",
       .name = "sub\\",
       .fullName = "",
       .error = 64},
      {.why = "the root is no file", .name = "\\", .fullName = "", .error = 64},
      {.why = "an empty name is no file", .name = "", .fullName = "", .error = 64},
      {.why = "'..' may end at a directory of the host",
       .name = "..",
       .fullName = "C:\\SRV\\WEB+SITES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    DosName name;
    const int error = RaisedBy([&] { name = ApplyNameRules(c.name, HostDirectory); });
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(name.fullName, c.fullName);
    }
  }
}

TEST(NameRules, AtMost128CharactersThatTheNameAdds) {
  // "C:\" and thirteen components of eight and a separator: 3 + 13 * 9 - 1.
  std::string fromRoot;
  for (int i = 0; i < 13; ++i) fromRoot += "\\dddddddd";
  const std::string at119 = fromRoot;
  EXPECT_EQ(ApplyNameRules(at119, HostDirectory).fullName.size(), 119u);
  EXPECT_EQ(ApplyNameRules(at119 + "\\dddddddd", HostDirectory).fullName.size(), 128u);
  EXPECT_EQ(RaisedBy([&] { ApplyNameRules(at119 + "\\ddddddddd", HostDirectory); }), 64);

  // A deep working directory does not count: only what the name adds.
  std::vector<std::string> deep(40, "a-deep-host-directory");
  const std::string relative = at119.substr(1) + "\\dddddddd";
  const DosName name = ApplyNameRules(relative, [&] { return deep; });
  EXPECT_GT(name.fullName.size(), 800u);
  EXPECT_EQ(RaisedBy([&] { ApplyNameRules(relative + "d", [&] { return deep; }); }), 64);
}

TEST(NameRules, OneFileHasOneFullNameWhicheverWayItIsNamed) {
  const auto site = [] { return std::vector<std::string>{"site"}; };
  const std::string full = ApplyNameRules("index.htm", site).fullName;
  EXPECT_EQ(full, "C:\\SITE\\INDEX.HTM");
  for (const char* name :
       {"INDEX.HTM", "\\SITE\\INDEX.HTM", "c:/site/index.htm", "..\\site\\index.htm"}) {
    EXPECT_EQ(ApplyNameRules(name, site).fullName, full) << name;
  }
}

TEST(NameRules, WildcardsCountOnlyInTheLastComponent) {
  EXPECT_TRUE(ApplyNameRules("*.htm", HostDirectory).wildcards);
  EXPECT_TRUE(ApplyNameRules("sub\\a?c.*", HostDirectory).wildcards);
  EXPECT_FALSE(ApplyNameRules("*\\x.htm", HostDirectory).wildcards);
  EXPECT_FALSE(ApplyNameRules("plain.htm", HostDirectory).wildcards);
}

TEST(NameRules, KeepTheProgramsSpellingForTheHost) {
  const DosName page = ApplyNameRules("tallyup.aaa", HostDirectory);
  EXPECT_EQ(page.fullName, kHere + "TALLYUP.AAA");
  EXPECT_EQ(page.components.back().own, "tallyup.aaa");
  EXPECT_EQ(page.components.front().own, "srv");
  // DOS stores no more than three characters after the dot.
  EXPECT_EQ(ApplyNameRules("abcdefghijklmn", HostDirectory).components.back().own, "abcdefgh.ijk");
}

TEST(NameRules, AWorkingDirectoryTheHostCannotGiveIs68) {
  const auto gone = []() -> std::optional<std::vector<std::string>> { return std::nullopt; };
  EXPECT_EQ(RaisedBy([&] { ApplyNameRules("x.dat", gone); }), 68);
  EXPECT_EQ(ApplyNameRules("\\x.dat", gone).fullName, "C:\\X.DAT");
}

class HostNames : public InTempDir {};

TEST_F(HostNames, EveryComponentIsLookedUpCaseInsensitively) {
  test_tools::MakeDirectory(Path("Sub"));
  const std::string listName = std::string("sub\\index") + ".DAT";
  Write("Sub/index.dat", "");
  const files::ResolvedName lower = files::MakeFullName(listName);
  EXPECT_TRUE(lower.found);
  EXPECT_EQ(lower.hostPath, "Sub/index.dat");

  std::remove(Path("Sub/index.dat").c_str());
  Write("Sub/INDEX.DAT", "");
  const files::ResolvedName upper = files::MakeFullName(listName);
  EXPECT_TRUE(upper.found);
  EXPECT_EQ(upper.hostPath, "Sub/INDEX.DAT");
  EXPECT_EQ(upper.fullName, lower.fullName);
}

TEST_F(HostNames, AnExactSpellingWinsOverOtherCases) {
  Write("INDEX.DAT", "upper");
  Write("index.dat", "lower");
  Write("Index.Dat", "mixed");
  EXPECT_EQ(files::MakeFullName("index.dat").hostPath, "index.dat");
  EXPECT_EQ(files::MakeFullName("Index.Dat").hostPath, "Index.Dat");
  // No exact spelling: the first match in byte order.
  EXPECT_EQ(files::MakeFullName("INDEX.dat").hostPath, "INDEX.DAT");
}

// Only what the name adds is looked up, from the working directory's handle:
// the directory's own name is never made into a path again.
TEST_F(HostNames, AHostPathStartsAtTheWorkingDirectoryNotAtItsName) {
  test_tools::MakeDirectory(Path("Sub"));
  Write("Sub/Page.htm", "");
  const struct {
    const char* name;
    const char* hostPath;
  } cases[] = {
      {.name = "sub\\page.htm", .hostPath = "Sub/Page.htm"},
      {.name = "SUB\\..\\SUB\\PAGE.HTM", .hostPath = "Sub/Page.htm"},
      {.name = "..\\NONE.HTM", .hostPath = "../NONE.HTM"},
      // From the root, every component is looked up.
      {.name = "\\TMP\\NONE.HTM", .hostPath = "/tmp/NONE.HTM"},
  };
  for (const auto& c : cases) EXPECT_EQ(files::MakeFullName(c.name).hostPath, c.hostPath) << c.name;
}

TEST_F(HostNames, AMissingNameKeepsTheProgramsSpelling) {
  const files::ResolvedName page = files::MakeFullName("tallyup.aaa");
  EXPECT_FALSE(page.found);
  EXPECT_TRUE(page.directoryFound);
  EXPECT_EQ(page.hostPath, "tallyup.aaa");

  const files::ResolvedName lost = files::MakeFullName("nodir\\x.dat");
  EXPECT_FALSE(lost.directoryFound);
  Write("plain", "");
  EXPECT_FALSE(files::MakeFullName("plain\\x.dat").directoryFound);
}

}  // namespace
}  // namespace files_test
