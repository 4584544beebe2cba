#include "support/dos/common/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dos/common/host_paths.h"

namespace host {
namespace {

using Texts = std::vector<std::string>;

// A path of these components, the first `known` of them the working
// directory's, as ParseLongPath gives it.
LongPath PathOf(Texts components, size_t known, bool endsWithSeparator = false,
                bool aboveRoot = false) {
  LongPath path;
  path.drive = CurrentDrive();
  path.components = components;
  path.fromWorkingDirectory = known;
  path.endsWithSeparator = endsWithSeparator;
  path.aboveRoot = aboveRoot;
  return path;
}

TEST(LongPaths, TakeDosAndHostFormsAlike) {
  struct Case {
    const char* why;
    std::string text;
    LongPath expected;
  };
  const Components cwd = Texts{"srv", "My Site"};
  const Case cases[] = {
      {"relative", "files", PathOf({"srv", "My Site", "files"}, 2)},
      {"relative with the drive", "c:files\\util", PathOf({"srv", "My Site", "files", "util"}, 2)},
      {"DOS form from the root", "C:\\SRV\\FILES", PathOf({"SRV", "FILES"}, 0)},
      {"host form from the root", "/srv/files", PathOf({"srv", "files"}, 0)},
      {"host form relative, long names", "files/a long name.html",
       PathOf({"srv", "My Site", "files", "a long name.html"}, 2)},
      {"mixed separators, doubled ones", "a\\/b//c", PathOf({"srv", "My Site", "a", "b", "c"}, 2)},
      {"dots", "./a/../b/.", PathOf({"srv", "My Site", "b"}, 2)},
      {"up into the working directory", "..\\..\\x", PathOf({"x"}, 0)},
      {"up one and back down", "..\\other", PathOf({"srv", "other"}, 1)},
      {"above the root names nothing", "..\\..\\..", PathOf({}, 0, false, true)},
      {"nothing is the working directory", "", PathOf({"srv", "My Site"}, 2)},
      {"the drive alone is its working directory", "C:", PathOf({"srv", "My Site"}, 2)},
      {"the root", "\\", PathOf({}, 0, true)},
      {"a trailing separator asks for a directory", "files\\",
       PathOf({"srv", "My Site", "files"}, 2, true)},
      {"wildcards stay in the last component", "files\\*.htm",
       PathOf({"srv", "My Site", "files", "*.htm"}, 2)},
      {"trailing dots stay for the lookup to read", "files.\\readme..",
       PathOf({"srv", "My Site", "files.", "readme.."}, 2)},
      {"a wildcard keeps its trailing dot", "*.", PathOf({"srv", "My Site", "*."}, 2)},
  };
  for (const Case& c : cases) EXPECT_TRUE(ParseLongPath(c.text, cwd) == c.expected) << c.why;
  EXPECT_TRUE(IsRelativeLongPath("c:x"));
  EXPECT_TRUE(IsRelativeLongPath(""));
  EXPECT_FALSE(IsRelativeLongPath("C:/x"));
  EXPECT_FALSE(IsRelativeLongPath("\\x"));
}

TEST(LongPaths, TellOtherDrives) {
  const std::string others[] = {"D:\\x", "a:", "z:file", "1:x", "$:\\x", std::string("\0:x", 3)};
  for (const std::string& text : others) EXPECT_TRUE(ParseLongPath(text, {}).otherDrive) << text;
  for (const char* text : {"C:\\x", "c:", "x"})
    EXPECT_FALSE(ParseLongPath(text, {}).otherDrive) << text;
}

TEST(DosNames, WriteEveryByteNoDosNameHoldsAsUnderscore) {
  std::string forbidden;
  for (int c = 0; c < 0x20; ++c) forbidden += static_cast<char>(c);
  forbidden += "\",+:;<=>[]|*?\\/\x7f";
  EXPECT_EQ(std::string(DosSafeName(forbidden)), std::string(forbidden.size(), '_'));
  EXPECT_EQ(std::string(DosSafeName("a,b\"c\nd")), "a_b_c_d");
  // Blanks, dots, dashes and bytes above 7Fh stay as they are.
  EXPECT_EQ(std::string(DosSafeName("My File-1.htm \xe9")), "My File-1.htm \xe9");
}

TEST(DosNames, HostPathsInDosForm) {
  EXPECT_EQ(std::string(DosFormOf("/")), "C:\\");
  EXPECT_EQ(std::string(DosFormOf("/srv/files/a,b.txt")), "C:\\srv\\files\\a_b.txt");
  EXPECT_EQ(std::string(DosFormOf("/srv/back\\slash")), "C:\\srv\\back_slash");
}

TEST(DosNames, WildcardsMatchTheNameAndTheExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "anything", true},     {"*.*", ".hidden", true},        {"*.htm", "PAGE.HTM", true},
      {"*.htm", "page.html", false}, {"*", "readme", true},           {"*", "readme.txt", false},
      {"*.", "readme", true},        {"*.", "readme.txt", false},     {"a?c.*", "abc.txt", true},
      {"a?c.*", "ac.txt", false},    {"page?.htm", "page.htm", true}, {"*.c", "a.b.c", true},
      {"x*.*", "X1.DAT", true},      {"x*.*", "y1.dat", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace host
