// Directories and names on Windows: entries in byte order of their UTF-8
// names, as on Linux, with the attributes the host gives them; names found
// whatever their case, in the host's spelling.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dos/failures.h"
#include "dos/lookup.h"
#include "host/directories.h"
#include "host/names.h"
#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace host {
namespace {

using dos::FailureOf;
using dos::FileSearch;
using dos::FoundEntry;
using dos::HostLookup;
using dos::kPathNotFound;
using dos::LookUp;

using windows_tools::ScratchDirectory;

TEST(SortedDirectory, ListsInByteOrderOfTheUtf8Names) {
  ScratchDirectory dir;
  // UTF-16 would put the face (a surrogate pair) before the wave dash; the
  // host lists in its own order, whatever that is.
  const std::vector<std::string> sorted = {
      "Zed",
      "_under",
      "apple",
      "\xc3\x84pfel",      // U+00C4
      "\xe2\x82\xacuro",   // U+20AC
      "\xef\xbd\x9ewave",  // U+FF5E
      "\xf0\x9f\x98\x80"
      "face",  // U+1F600
  };
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    windows_tools::WriteFile(dir / *it, "");
  SortedDirectory entries;
  ASSERT_FALSE(entries.Read(kWorkingDirectory, dir.path().c_str()).failed());
  std::vector<std::string> names;
  for (size_t at = 0; at < entries.size(); ++at) names.emplace_back(entries.name(at));
  EXPECT_EQ(names, sorted);
}

TEST(SortedDirectory, TellsKindsAndTheHiddenAndSystemAttributes) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / ".dotted", "");
  windows_tools::WriteFile(dir / "hidden", "", FILE_ATTRIBUTE_HIDDEN);
  windows_tools::WriteFile(dir / "system", "", FILE_ATTRIBUTE_SYSTEM);
  windows_tools::WriteFile(dir / "both", "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  windows_tools::MakeDirectory(dir / "folder", FILE_ATTRIBUTE_HIDDEN);
  // A dot is no attribute on Windows; wine gives such a name the hidden
  // one, and the directory tells what the host gave.
  const bool dotHidden =
      GetFileAttributesW(WideFromUtf8(dir / ".dotted").c_str()) & FILE_ATTRIBUTE_HIDDEN;
  const struct {
    const char* name;
    EntryKind kind;
    bool hidden;
    bool system;
  } expected[] = {
      {.name = ".dotted", .kind = EntryKind::kFile, .hidden = dotHidden, .system = false},
      {.name = "both", .kind = EntryKind::kFile, .hidden = true, .system = true},
      {.name = "folder", .kind = EntryKind::kDirectory, .hidden = true, .system = false},
      {.name = "hidden", .kind = EntryKind::kFile, .hidden = true, .system = false},
      {.name = "system", .kind = EntryKind::kFile, .hidden = false, .system = true},
  };
  SortedDirectory entries;
  ASSERT_FALSE(entries.Read(kWorkingDirectory, dir.path().c_str()).failed());
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t at = 0; at < entries.size(); ++at) {
    const auto& e = expected[at];
    EXPECT_EQ(std::string(entries.name(at)), e.name);
    EXPECT_EQ(entries.told(at), e.kind) << e.name;
    EXPECT_EQ(entries.hidden(at), e.hidden) << e.name;
    EXPECT_EQ(entries.system(at), e.system) << e.name;
  }
}

TEST(DirectoryReader, TellsWhyADirectoryCannotBeRead) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "file", "");
  DirectoryReader missing(kWorkingDirectory, (dir / "missing").c_str());
  EXPECT_EQ(FailureOf(missing.error()).code, kPathNotFound);
  DirectoryReader file(kWorkingDirectory, (dir / "file").c_str());
  EXPECT_EQ(FailureOf(file.error()).code, kPathNotFound);
  ToldEntry told;
  EXPECT_FALSE(missing.Next(told));
  EXPECT_FALSE(file.Next(told));
}

TEST(FindEntry, FindsANameWhateverItsCaseInTheHostsSpelling) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "Index.Htm", "page", FILE_ATTRIBUTE_READONLY);
  windows_tools::WriteFile(dir / "secret", "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  windows_tools::MakeDirectory(dir / "Files");
  const FoundName page = FindEntry(kWorkingDirectory, dir.path(), "INDEX.HTM");
  EXPECT_EQ(std::string(page.spelled), "Index.Htm");
  EXPECT_EQ(page.kind, EntryKind::kFile);
  EXPECT_TRUE(page.readOnly);
  EXPECT_EQ(page.size, 4u);
  const FoundName secret = FindEntry(kWorkingDirectory, dir.path(), "Secret");
  EXPECT_TRUE(secret.hidden);
  EXPECT_TRUE(secret.system);
  EXPECT_EQ(FindEntry(kWorkingDirectory, dir.path(), "files").kind, EntryKind::kDirectory);
  for (const char* none : {"missing", "*.htm", "index.?tm", "<", "\"", "Index.Htm:stream"}) {
    EXPECT_TRUE(FindEntry(kWorkingDirectory, dir.path(), none).spelled.empty()) << none;
  }
}

TEST(LookUp, FindsEachComponentInTheHostsSpelling) {
  ScratchDirectory dir;
  windows_tools::MakeDirectory(dir / "Files");
  windows_tools::MakeDirectory(dir / "Files\\Util");
  windows_tools::WriteFile(dir / "Files\\Util\\Tool.Zip", "");
  const HostLookup found =
      LookUp(kWorkingDirectory, dir.path(),
             Components(std::vector<std::string>{"FILES", "util", "TOOL.ZIP"}));
  EXPECT_TRUE(found.found);
  EXPECT_EQ(std::string(found.path), dir / "Files\\Util\\Tool.Zip");
  const HostLookup missing = LookUp(kWorkingDirectory, dir.path(),
                                    Components(std::vector<std::string>{"files", "none", "x"}));
  EXPECT_FALSE(missing.directoryFound);
  EXPECT_EQ(std::string(missing.path), dir / "Files\\none\\x");
}

TEST(FileSearch, MatchesWildcardsAsDosDoesAndTellsTheAttributes) {
  ScratchDirectory dir;
  windows_tools::WriteFile(dir / "a.htm", "");
  windows_tools::WriteFile(dir / "B.HTM", "", FILE_ATTRIBUTE_HIDDEN);
  windows_tools::WriteFile(dir / "c.html", "", FILE_ATTRIBUTE_SYSTEM);
  windows_tools::WriteFile(dir / "readme", "");
  FileSearch search;
  ASSERT_FALSE(search.Start(kWorkingDirectory, dir.path(), "*.HTM").failed());
  std::vector<std::string> names;
  FoundEntry entry;
  while (search.Next(entry)) {
    names.emplace_back(entry.name);
    EXPECT_EQ(entry.hidden, names.back() == "B.HTM");
    EXPECT_FALSE(entry.system);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"B.HTM", "a.htm"}));
  ASSERT_FALSE(search.Start(kWorkingDirectory, dir.path(), "C.HTML").failed());
  ASSERT_TRUE(search.Next(entry));
  EXPECT_EQ(std::string(entry.name), "c.html");
  EXPECT_TRUE(entry.system);
}

}  // namespace
}  // namespace host
