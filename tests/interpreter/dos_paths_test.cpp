#include "interpreter/dos_paths.h"

#include <gtest/gtest.h>

#include "interpreter/command_failure.h"
#include "interpreter/messages.h"

namespace tallycmd {
namespace {

using Components = std::vector<std::string>;

TEST(DosPaths, TakesDosAndHostFormsAlike) {
  struct Case {
    const char* why;
    std::string text;
    InterpreterPath expected;
  };
  const Components cwd = {"srv", "My Site"};
  const Case cases[] = {
      {"relative", "files", {{"srv", "My Site", "files"}}},
      {"relative with the drive", "c:files\\util", {{"srv", "My Site", "files", "util"}}},
      {"DOS form from the root", "C:\\SRV\\FILES", {{"SRV", "FILES"}}},
      {"host form from the root", "/srv/files", {{"srv", "files"}}},
      {"host form relative, long names",
       "files/a long name.html",
       {{"srv", "My Site", "files", "a long name.html"}}},
      {"mixed separators, doubled ones", "a\\/b//c", {{"srv", "My Site", "a", "b", "c"}}},
      {"dots", "./a/../b/.", {{"srv", "My Site", "b"}}},
      {"up into the working directory", "..\\..\\x", {{"x"}}},
      {"above the root names nothing", "..\\..\\..", {{}, false, true}},
      {"nothing is the working directory", "", {cwd}},
      {"the drive alone is its working directory", "C:", {cwd}},
      {"the root", "\\", {{}, true}},
      {"a trailing separator asks for a directory", "files\\", {{"srv", "My Site", "files"}, true}},
      {"wildcards stay in the last component",
       "files\\*.htm",
       {{"srv", "My Site", "files", "*.htm"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePath(c.text, cwd), c.expected) << c.why;
  EXPECT_TRUE(IsRelativePath("c:x"));
  EXPECT_TRUE(IsRelativePath(""));
  EXPECT_FALSE(IsRelativePath("C:/x"));
  EXPECT_FALSE(IsRelativePath("\\x"));
}

TEST(DosPaths, RefusesOtherDrives) {
  for (const char* text : {"D:\\x", "a:", "z:file"}) {
    try {
      ParsePath(text, {});
      ADD_FAILURE() << text;
    } catch (const CommandFailure& failure) {
      EXPECT_EQ(failure.message, kInvalidDrive) << text;
    }
  }
}

TEST(DosPaths, WritesEveryByteNoDosNameHoldsAsUnderscore) {
  std::string forbidden;
  for (int c = 0; c < 0x20; ++c) forbidden += static_cast<char>(c);
  forbidden += "\",+:;<=>[]|*?\\\x7f";
  EXPECT_EQ(DosSafeName(forbidden), std::string(forbidden.size(), '_'));
  EXPECT_EQ(DosSafeName("a,b\"c\nd"), "a_b_c_d");
  // Blanks, dots, dashes and bytes above 7Fh stay as they are.
  EXPECT_EQ(DosSafeName("My File-1.htm \xe9"), "My File-1.htm \xe9");
}

TEST(DosPaths, WritesHostPathsInDosForm) {
  EXPECT_EQ(DosFormOf("/"), "C:\\");
  EXPECT_EQ(DosFormOf("/srv/files/a,b.txt"), "C:\\srv\\files\\a_b.txt");
  EXPECT_EQ(DosFormOf("/srv/back\\slash"), "C:\\srv\\back_slash");
}

}  // namespace
}  // namespace tallycmd
