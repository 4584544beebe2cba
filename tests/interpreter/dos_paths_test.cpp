#include "interpreter/dos_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallycmd {
namespace {

using Components = std::vector<std::string>;

// A path of these components, the first `known` of them the working
// directory's, as ParsePath gives it.
InterpreterPath PathOf(Components components, size_t known, bool endsWithSeparator = false,
                       bool aboveRoot = false) {
  InterpreterPath path;
  path.components = components;
  path.known = known;
  path.endsWithSeparator = endsWithSeparator;
  path.aboveRoot = aboveRoot;
  return path;
}

TEST(DosPaths, TakesDosAndHostFormsAlike) {
  struct Case {
    const char* why;
    std::string text;
    InterpreterPath expected;
  };
  const Components cwd = {"srv", "My Site"};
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
      {"nothing is the working directory", "", PathOf(cwd, 2)},
      {"the drive alone is its working directory", "C:", PathOf(cwd, 2)},
      {"the root", "\\", PathOf({}, 0, true)},
      {"a trailing separator asks for a directory", "files\\",
       PathOf({"srv", "My Site", "files"}, 2, true)},
      {"wildcards stay in the last component", "files\\*.htm",
       PathOf({"srv", "My Site", "files", "*.htm"}, 2)},
  };
  for (const Case& c : cases) EXPECT_TRUE(ParsePath(c.text, cwd) == c.expected) << c.why;
  EXPECT_TRUE(IsRelativePath("c:x"));
  EXPECT_TRUE(IsRelativePath(""));
  EXPECT_FALSE(IsRelativePath("C:/x"));
  EXPECT_FALSE(IsRelativePath("\\x"));
}

TEST(DosPaths, TellsOtherDrives) {
  for (const char* text : {"D:\\x", "a:", "z:file"})
    EXPECT_TRUE(ParsePath(text, {}).otherDrive) << text;
  for (const char* text : {"C:\\x", "c:", "x"})
    EXPECT_FALSE(ParsePath(text, {}).otherDrive) << text;
}

TEST(DosPaths, WritesEveryByteNoDosNameHoldsAsUnderscore) {
  std::string forbidden;
  for (int c = 0; c < 0x20; ++c) forbidden += static_cast<char>(c);
  forbidden += "\",+:;<=>[]|*?\\\x7f";
  EXPECT_EQ(std::string(DosSafeName(forbidden)), std::string(forbidden.size(), '_'));
  EXPECT_EQ(std::string(DosSafeName("a,b\"c\nd")), "a_b_c_d");
  // Blanks, dots, dashes and bytes above 7Fh stay as they are.
  EXPECT_EQ(std::string(DosSafeName("My File-1.htm \xe9")), "My File-1.htm \xe9");
}

TEST(DosPaths, WritesHostPathsInDosForm) {
  EXPECT_EQ(std::string(DosFormOf("/")), "C:\\");
  EXPECT_EQ(std::string(DosFormOf("/srv/files/a,b.txt")), "C:\\srv\\files\\a_b.txt");
  EXPECT_EQ(std::string(DosFormOf("/srv/back\\slash")), "C:\\srv\\back_slash");
}

}  // namespace
}  // namespace tallycmd
