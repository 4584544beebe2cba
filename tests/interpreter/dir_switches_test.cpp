#include "interpreter/dir_switches.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dos/lookup.h"

namespace tallycmd {
namespace {

List<Word> Words(std::initializer_list<const char*> texts) {
  List<Word> words;
  for (const char* text : texts) words.push_back(Word{text, false, 0});
  return words;
}

DirRequest Request(bool bare, bool recursive, AttributeRule attributes = {},
                   std::vector<std::string> paths = {}) {
  DirRequest request;
  request.bare = bare;
  request.recursive = recursive;
  request.attributes = attributes;
  request.paths = paths;
  return request;
}

TEST(DirSwitches, KnowsItsSwitchesAndLeavesEverythingElseAPath) {
  struct Case {
    const char* why;
    List<Word> arguments;
    DirRequest expected;
  };
  const auto all = AttributeRule{true, 0, 0};
  const Case cases[] = {
      {.why = "bare", .arguments = Words({"/b"}), .expected = Request(true, false)},
      {.why = "glued, upper case", .arguments = Words({"/B/S"}), .expected = Request(true, true)},
      {.why = "/A alone lets hidden entries in",
       .arguments = Words({"/a"}),
       .expected = Request(false, false, all)},
      {.why = "/A: alone too", .arguments = Words({"/A:"}), .expected = Request(false, false, all)},
      {.why = "no directories",
       .arguments = Words({"/a:-d"}),
       .expected = Request(false, false, {true, 0, kDirectoryAttribute})},
      {.why = "letters without a colon, combined",
       .arguments = Words({"/AHD"}),
       .expected = Request(false, false, {true, kHiddenAttribute | kDirectoryAttribute, 0})},
      {.why = "read-only, not archive",
       .arguments = Words({"/a:r-a"}),
       .expected = Request(false, false, {true, kReadOnlyAttribute, kArchiveAttribute})},
      {.why = "a host path is a path",
       .arguments = Words({"/srv/files"}),
       .expected = Request(false, false, {}, {"/srv/files"})},
      {.why = "one unknown piece makes a path",
       .arguments = Words({"/b/x"}),
       .expected = Request(false, false, {}, {"/b/x"})},
      {.why = "a dash without a letter",
       .arguments = Words({"/a-"}),
       .expected = Request(false, false, {}, {"/a-"})},
      {.why = "an unknown switch",
       .arguments = Words({"/w"}),
       .expected = Request(false, false, {}, {"/w"})},
      {.why = "a lone slash",
       .arguments = Words({"/"}),
       .expected = Request(false, false, {}, {"/"})},
      {.why = "paths and switches in any order",
       .arguments = Words({"files", "/s", "more"}),
       .expected = Request(false, true, {}, {"files", "more"})},
  };
  for (const Case& c : cases) EXPECT_TRUE(ParseDirRequest(c.arguments) == c.expected) << c.why;

  // A quoted word is never a switch: "/s" can name a host directory.
  List<Word> quoted;
  quoted.push_back(Word{"/s", true, 0});
  const DirRequest request = ParseDirRequest(quoted);
  ASSERT_EQ(request.paths.size(), 1u);
  EXPECT_EQ(std::string(request.paths[0]), "/s");
}

TEST(DirSwitches, AdmitsEntriesByTheirAttributes) {
  using host::EntryKind;
  const dos::FoundEntry file{"a.txt", EntryKind::kFile, false, true, false};
  const dos::FoundEntry hidden{".a", EntryKind::kFile, true, true, false};
  const dos::FoundEntry directory{"sub", EntryKind::kDirectory, false, true, false};
  const dos::FoundEntry readOnly{"r.txt", EntryKind::kFile, false, true, true};
  const dos::FoundEntry socket{"s", EntryKind::kSocket, false, true, false};
  // Only Windows has system files.
  const dos::FoundEntry system{"io.sys", EntryKind::kFile, false, true, false, 0, true};

  const AttributeRule none;
  EXPECT_TRUE(none.Admits(file));
  EXPECT_TRUE(none.Admits(directory));
  EXPECT_FALSE(none.Admits(hidden));
  EXPECT_FALSE(none.Admits(socket));
  EXPECT_FALSE(none.Admits(system));

  const AttributeRule all{true, 0, 0};
  EXPECT_TRUE(all.Admits(hidden));
  EXPECT_FALSE(all.Admits(socket));

  const AttributeRule noDirectories{true, 0, kDirectoryAttribute};
  EXPECT_TRUE(noDirectories.Admits(hidden));
  EXPECT_FALSE(noDirectories.Admits(directory));

  const AttributeRule readOnlyFiles{true, kReadOnlyAttribute, 0};
  EXPECT_TRUE(readOnlyFiles.Admits(readOnly));
  EXPECT_FALSE(readOnlyFiles.Admits(file));
  EXPECT_TRUE(readOnlyFiles.NeedsReadOnly());

  EXPECT_FALSE((AttributeRule{true, kSystemAttribute, 0}.Admits(file)));
  EXPECT_TRUE((AttributeRule{true, kSystemAttribute, 0}.Admits(system)));
  EXPECT_TRUE(all.Admits(system));
}

}  // namespace
}  // namespace tallycmd
