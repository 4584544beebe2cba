// A name found whatever its case, on real directories: in a small directory
// by reading its names, in a crowded one by asking for each spelling. Both
// must find what the names themselves say: the exact spelling, else the
// first match in byte order.

#include "dos/lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/names.h"
#include "tests/tools/test_tools.h"

namespace {

using host::EntryKind;
using test_tools::TempDir;

long SizeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Other names until the directory is large enough for a name of eight
// letters to be asked for by its spellings.
void Crowd(const TempDir& dir) {
  for (int i = 0; SizeOf(dir.path()) < 256 * 64; ++i) {
    test_tools::WriteFile(dir / ("other" + std::to_string(i) + ".htm"), "");
  }
}

std::vector<std::string> SpellingsOf(const std::string& name) {
  std::vector<std::string> spellings = {""};
  for (const char c : name) {
    std::vector<std::string> longer;
    for (const std::string& s : spellings) {
      if (c >= 'a' && c <= 'z') longer.push_back(s + static_cast<char>(c - 'a' + 'A'));
      longer.push_back(s + c);
    }
    spellings = longer;
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

struct Looked {
  std::string spelled;
  EntryKind kind;
  bool operator==(const Looked&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Looked& looked) {
    return out << '"' << looked.spelled << "\" kind " << static_cast<int>(looked.kind);
  }
};

Looked Find(host::Handle base, const std::string& directory, const std::string& name) {
  const host::FoundName found = host::FindEntry(base, directory, name);
  EXPECT_FALSE(found.error.failed());
  return {std::string(found.spelled), found.kind};
}

// The same spellings in both directories, asked for in both ways the
// system asks: by a directory's path, and from a held directory.
void ExpectBothFind(const TempDir& small, const TempDir& crowded, const std::string& name,
                    const Looked& expected) {
  EXPECT_EQ(Find(host::kWorkingDirectory, small.path(), name), expected) << name;
  EXPECT_EQ(Find(host::kWorkingDirectory, crowded.path(), name), expected) << name;
  const host::Opened held = host::OpenDirectory(host::kWorkingDirectory, crowded.path().c_str(),
                                                host::DirectoryUse::kReadingOrNaming);
  ASSERT_TRUE(held.handle.open());
  EXPECT_EQ(Find(held.handle, ".", name), expected) << name << ", from the held directory";
  host::CloseHandle(held.handle);
}

TEST(FindEntry, ACrowdedDirectoryFindsWhatASmallOneFinds) {
  TempDir small, crowded;
  Crowd(crowded);
  ASSERT_LT(SizeOf(small.path()), 128 * 64) << "the small directory is read";
  const std::vector<std::string> spellings = SpellingsOf("spit.dog");
  ASSERT_EQ(spellings.size(), 128u);
  // Sets of spellings that stand, from none to many, drawn alike each run.
  std::uint32_t seed = 12345;
  auto draw = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 40; ++round) {
    std::set<std::string> standing;
    const std::uint32_t count = round == 0 ? 0 : 1 + draw(round % 5 == 0 ? 40 : 3);
    while (standing.size() < count) standing.insert(spellings[draw(128)]);
    for (const std::string& s : standing) {
      test_tools::WriteFile(small / s, "");
      test_tools::WriteFile(crowded / s, "");
    }
    for (int ask = 0; ask < 4; ++ask) {
      const std::string name =
          ask == 0 && !standing.empty() ? *standing.rbegin() : spellings[draw(128)];
      Looked expected{"", EntryKind::kMissing};
      if (standing.count(name)) {
        expected = {name, EntryKind::kFile};
      } else if (!standing.empty()) {
        expected = {*standing.begin(), EntryKind::kFile};
      }
      ExpectBothFind(small, crowded, name, expected);
    }
    for (const std::string& s : standing) {
      unlink((small / s).c_str());
      unlink((crowded / s).c_str());
    }
  }
}

// What a spelling stands for: a link is followed, one that leads nowhere is
// a link; a name without letters has one spelling; a name of many letters
// is looked for among the names whatever the directory holds.
TEST(FindEntry, EveryKindIsToldWhicheverWayTheNameIsFound) {
  TempDir small, crowded;
  Crowd(crowded);
  for (const TempDir* dir : {&small, &crowded}) {
    test_tools::MakeDirectory(*dir / "Sub");
    ASSERT_EQ(symlink("Sub", (*dir / "LINK.DIR").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (*dir / "Dangling").c_str()), 0);
    test_tools::WriteFile(*dir / "1234.567", "");
    test_tools::WriteFile(*dir / "TallyUp.Aaa", "");
    test_tools::WriteFile(*dir / "LongFileName.Text", "");
  }
  const struct {
    const char* name;
    Looked expected;
  } cases[] = {
      {.name = "sub", .expected = {"Sub", EntryKind::kDirectory}},
      {.name = "link.dir", .expected = {"LINK.DIR", EntryKind::kDirectory}},
      {.name = "dangling", .expected = {"Dangling", EntryKind::kLink}},
      {.name = "1234.567", .expected = {"1234.567", EntryKind::kFile}},
      {.name = "1234.568", .expected = {"", EntryKind::kMissing}},
      {.name = "tallyup.aaa", .expected = {"TallyUp.Aaa", EntryKind::kFile}},
      {.name = "LONGFILENAME.TEXT", .expected = {"LongFileName.Text", EntryKind::kFile}},
      {.name = "longfilename.txt", .expected = {"", EntryKind::kMissing}},
  };
  for (const auto& c : cases) ExpectBothFind(small, crowded, c.name, c.expected);
}

// A path spelled as the host spells it is found in one look; any other
// spelling, component by component, to the same answer.
TEST(LookUp, APathIsFoundWhicheverWayItIsSpelled) {
  TempDir dir;
  test_tools::MakeDirectory(dir / "Sub");
  test_tools::MakeDirectory(dir / "Sub/Inner");
  test_tools::WriteFile(dir / "Sub/Inner/File.txt", "");
  ASSERT_EQ(symlink("nowhere", (dir / "Sub/Dangling").c_str()), 0);
  ASSERT_EQ(symlink("Inner", (dir / "Sub/Link").c_str()), 0);
  const struct {
    std::vector<std::string> components;
    std::string path;
    bool directoryFound, found;
    EntryKind kind;
  } cases[] = {
      {.components = {"Sub", "Inner", "File.txt"},
       .path = "Sub/Inner/File.txt",
       .directoryFound = true,
       .found = true,
       .kind = EntryKind::kFile},
      {.components = {"sub", "INNER", "file.txt"},
       .path = "Sub/Inner/File.txt",
       .directoryFound = true,
       .found = true,
       .kind = EntryKind::kFile},
      {.components = {"Sub", "Link", "File.txt"},
       .path = "Sub/Link/File.txt",
       .directoryFound = true,
       .found = true,
       .kind = EntryKind::kFile},
      {.components = {"Sub", "Inner"},
       .path = "Sub/Inner",
       .directoryFound = true,
       .found = true,
       .kind = EntryKind::kDirectory},
      {.components = {"Sub", "Dangling"},
       .path = "Sub/Dangling",
       .directoryFound = true,
       .found = true,
       .kind = EntryKind::kLink},
      {.components = {"Sub", "dangling"},
       .path = "Sub/Dangling",
       .directoryFound = true,
       .found = true,
       .kind = EntryKind::kLink},
      {.components = {"Sub", "Inner", "None.txt"},
       .path = "Sub/Inner/None.txt",
       .directoryFound = true,
       .found = false,
       .kind = EntryKind::kMissing},
      {.components = {"Sub", "None", "File.txt"},
       .path = "Sub/None/File.txt",
       .directoryFound = false,
       .found = false,
       .kind = EntryKind::kMissing},
      {.components = {"Sub", "Inner", "File.txt", "x"},
       .path = "Sub/Inner/File.txt/x",
       .directoryFound = false,
       .found = false,
       .kind = EntryKind::kMissing},
  };
  const host::Opened held = host::OpenDirectory(host::kWorkingDirectory, dir.path().c_str(),
                                                host::DirectoryUse::kReading);
  ASSERT_TRUE(held.handle.open());
  for (const auto& c : cases) {
    const dos::HostLookup found = dos::LookUp(held.handle, ".", host::Components(c.components));
    EXPECT_EQ(std::string(found.path), c.path) << c.path;
    EXPECT_EQ(found.directoryFound, c.directoryFound) << c.path;
    EXPECT_EQ(found.found, c.found) << c.path;
    if (c.found) {
      EXPECT_EQ(found.kind, c.kind) << c.path;
    }
  }
  host::CloseHandle(held.handle);
}

// A host name may end in a dot: a name that exists as written is that
// name, and DOS's reading of it ("readme." is readme) holds only where no
// entry has the written spelling.
TEST(LookUp, ANameWithATrailingDotIsTheEntrySpelledSoBeforeItsDosReading) {
  TempDir dir;
  for (const char* file : {"apache./maven/a", "apache/maven/a", "apache/maven/b", "readme",
                           "NOTES.", "Both", "both."}) {
    const std::string path = dir / file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test_tools::WriteFile(path, "");
  }
  const struct {
    std::vector<std::string> components;
    std::string path;
    bool found;
  } cases[] = {
      {.components = {"apache.", "maven", "a"}, .path = "apache./maven/a", .found = true},
      {.components = {"APACHE.", "MAVEN", "A"}, .path = "apache./maven/a", .found = true},
      // never its sibling's
      {.components = {"apache.", "maven", "b"}, .path = "apache./maven/b", .found = false},
      {.components = {"apache", "maven", "b"}, .path = "apache/maven/b", .found = true},
      {.components = {"Apache", "Maven"}, .path = "apache/maven", .found = true},
      {.components = {"readme."}, .path = "readme", .found = true},
      {.components = {"README.."}, .path = "readme", .found = true},
      {.components = {"notes."}, .path = "NOTES.", .found = true},
      // a name without the dot is only itself
      {.components = {"notes"}, .path = "notes", .found = false},
      {.components = {"both."}, .path = "both.", .found = true},
      // as written, whatever its case, first
      {.components = {"BOTH."}, .path = "both.", .found = true},
      // what matches nothing is its DOS reading
      {.components = {"none."}, .path = "none", .found = false},
  };
  const host::Opened held = host::OpenDirectory(host::kWorkingDirectory, dir.path().c_str(),
                                                host::DirectoryUse::kReading);
  ASSERT_TRUE(held.handle.open());
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.components));
    const dos::HostLookup found = dos::LookUp(held.handle, ".", host::Components(c.components));
    EXPECT_EQ(std::string(found.path), c.path);
    EXPECT_EQ(found.found, c.found);
    if (c.components.size() == 1) {
      const host::FoundName named = dos::FindNamedEntry(held.handle, ".", c.components[0]);
      EXPECT_EQ(std::string(named.spelled), c.found ? c.path : "");
    }
  }
  host::CloseHandle(held.handle);
}

}  // namespace
