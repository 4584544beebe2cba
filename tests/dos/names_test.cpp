#include "dos/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/names.h"

namespace dos {
namespace {

using host::Components;
using host::CurrentDrive;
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
      {.why = "relative", .text = "files", .expected = PathOf({"srv", "My Site", "files"}, 2)},
      {.why = "relative with the drive",
       .text = "c:files\\util",
       .expected = PathOf({"srv", "My Site", "files", "util"}, 2)},
      {.why = "DOS form from the root",
       .text = "C:\\SRV\\FILES",
       .expected = PathOf({"SRV", "FILES"}, 0)},
      {.why = "host form from the root",
       .text = "/srv/files",
       .expected = PathOf({"srv", "files"}, 0)},
      {.why = "host form relative, long names",
       .text = "files/a long name.html",
       .expected = PathOf({"srv", "My Site", "files", "a long name.html"}, 2)},
      {.why = "mixed separators, doubled ones",
       .text = "a\\/b//c",
       .expected = PathOf({"srv", "My Site", "a", "b", "c"}, 2)},
      {.why = "dots", .text = "./a/../b/.", .expected = PathOf({"srv", "My Site", "b"}, 2)},
      {.why = "up into the working directory", .text = "..\\..\\x", .expected = PathOf({"x"}, 0)},
      {.why = "up one and back down", .text = "..\\other", .expected = PathOf({"srv", "other"}, 1)},
      {.why = "above the root names nothing",
       .text = "..\\..\\..",
       .expected = PathOf({}, 0, false, true)},
      {.why = "nothing is the working directory",
       .text = "",
       .expected = PathOf({"srv", "My Site"}, 2)},
      {.why = "the drive alone is its working directory",
       .text = "C:",
       .expected = PathOf({"srv", "My Site"}, 2)},
      {.why = "the root", .text = "\\", .expected = PathOf({}, 0, true)},
      {.why = "a trailing separator asks for a directory",
       .text = "files\\",
       .expected = PathOf({"srv", "My Site", "files"}, 2, true)},
      {.why = "wildcards stay in the last component",
       .text = "files\\*.htm",
       .expected = PathOf({"srv", "My Site", "files", "*.htm"}, 2)},
      {.why = "trailing dots stay for the lookup to read",
       .text = "files.\\readme..",
       .expected = PathOf({"srv", "My Site", "files.", "readme.."}, 2)},
      {.why = "a wildcard keeps its trailing dot",
       .text = "*.",
       .expected = PathOf({"srv", "My Site", "*."}, 2)},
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
      {.pattern = "*.*", .name = "anything", .matches = true},
      {.pattern = "*.*", .name = ".hidden", .matches = true},
      {.pattern = "*.htm", .name = "PAGE.HTM", .matches = true},
      {.pattern = "*.htm", .name = "page.html", .matches = false},
      {.pattern = "*", .name = "readme", .matches = true},
      {.pattern = "*", .name = "readme.txt", .matches = false},
      {.pattern = "*.", .name = "readme", .matches = true},
      {.pattern = "*.", .name = "readme.txt", .matches = false},
      {.pattern = "a?c.*", .name = "abc.txt", .matches = true},
      {.pattern = "a?c.*", .name = "ac.txt", .matches = false},
      {.pattern = "page?.htm", .name = "page.htm", .matches = true},
      {.pattern = "*.c", .name = "a.b.c", .matches = true},
      {.pattern = "x*.*", .name = "X1.DAT", .matches = true},
      {.pattern = "x*.*", .name = "y1.dat", .matches = false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace dos
