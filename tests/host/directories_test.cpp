// The directory reader against std::filesystem on real directories.

#include "host/directories.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/test_tools.h"

namespace {

using test_tools::TempDir;

using host::EntryKind;

// Every entry but "." and "..", with the kind the directory tells.
std::map<std::string, EntryKind> Read(const std::string& directory) {
  host::DirectoryReader reader(host::kWorkingDirectory, directory.c_str());
  EXPECT_FALSE(reader.error().failed());
  std::map<std::string, EntryKind> entries;
  host::ToldEntry told;
  bool dots = false;
  while (reader.Next(told)) {
    const std::string text(told.name);
    if (text == "." || text == "..") {
      dots = true;
      continue;
    }
    EXPECT_EQ(told.hidden, text.front() == '.') << text;
    EXPECT_FALSE(told.system) << text;
    EXPECT_TRUE(entries.emplace(text, told.kind).second) << "twice: " << text;
  }
  EXPECT_TRUE(dots);
  return entries;
}

TEST(DirectoryReader, ReadsEveryEntryOfALargeDirectoryOnce) {
  // More than one buffer of records, names of every length.
  TempDir dir;
  std::map<std::string, EntryKind> expected;
  for (int i = 0; i < 700; ++i) {
    const std::string name = std::string(1 + i % 200, 'n') + std::to_string(i);
    test_tools::WriteFile(dir / name, "");
    expected[name] = EntryKind::kFile;
  }
  test_tools::MakeDirectory(dir / "sub");
  expected["sub"] = EntryKind::kDirectory;
  test_tools::WriteFile(dir / ".hidden", "");
  expected[".hidden"] = EntryKind::kFile;
  ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
  expected["link"] = EntryKind::kLink;
  const auto entries = Read(dir.path());
  ASSERT_EQ(entries.size(), expected.size());
  for (const auto& [name, type] : entries) {
    ASSERT_TRUE(expected.count(name)) << name;
    // A file system may leave the kind unknown; the callers look then.
    if (type != EntryKind::kUnknown) {
      EXPECT_EQ(type, expected[name]) << name;
    }
  }
}

TEST(DirectoryReader, TellsWhyADirectoryCannotBeRead) {
  TempDir dir;
  test_tools::WriteFile(dir / "file", "");
  const struct {
    std::string path;
    int error;
  } cases[] = {{.path = dir / "missing", .error = ENOENT},
               {.path = dir / "file", .error = ENOTDIR}};
  for (const auto& c : cases) {
    host::DirectoryReader reader(host::kWorkingDirectory, c.path.c_str());
    EXPECT_EQ(reader.error().code, c.error) << c.path;
    host::ToldEntry told;
    EXPECT_FALSE(reader.Next(told)) << c.path;
  }
}

// Names compared a word at a time must come out as byte order has them:
// names that begin with others, that end on either side of a word's end,
// that differ only in a byte above 7Fh or below 20h; and more names than
// one block holds.
TEST(SortedDirectory, GivesEveryEntryOnceInByteOrderWithItsType) {
  TempDir dir;
  std::vector<std::string> names = {
      "a", "aa", "aaaaaaa",           "aaaaaaaa", "aaaaaaaaa", "aaaaaaaab", "aaaaaaab",
      "Z", "z",  "\xC3\xA9t\xC3\xA9", "\xFF",     "~tilde",    "A B",       std::string(255, 'L')};
  for (int i = 0; i < 3000; ++i) names.push_back(std::string(1 + i % 37, 'p') + std::to_string(i));
  // A name just before a longer one that goes on with a low byte: what the
  // store holds after the shorter name must not count.
  for (const char* stem : {"b", "cc", "ddddddd", "eeeeeeee", "fffffffff"}) {
    names.push_back(stem);
    names.push_back(std::string(stem) + "\x01");
    names.push_back(std::string(stem) + "\x01\x01");
  }
  for (const std::string& name : names) test_tools::WriteFile(dir / name, "");
  test_tools::MakeDirectory(dir / "sub");
  names.push_back("sub");
  ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
  names.push_back("link");
  std::sort(names.begin(), names.end());

  host::SortedDirectory entries;
  ASSERT_FALSE(entries.Read(host::kWorkingDirectory, dir.path().c_str()).failed());
  std::vector<std::string> read;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const std::string name(entries.name(at));
    read.push_back(name);
    const EntryKind type = entries.told(at);
    if (type == EntryKind::kUnknown) continue;  // the file system does not tell
    EXPECT_EQ(type, name == "sub"    ? EntryKind::kDirectory
                    : name == "link" ? EntryKind::kLink
                                     : EntryKind::kFile)
        << name;
  }
  EXPECT_EQ(read, names);

  // Read again, the store holds the new directory's entries alone.
  TempDir other;
  test_tools::WriteFile(other / "only", "");
  ASSERT_FALSE(entries.Read(host::kWorkingDirectory, other.path().c_str()).failed());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries.name(0)), "only");
}

TEST(SortedDirectory, AnEmptyDirectoryHasNoEntriesAndAMissingOneTellsWhy) {
  TempDir dir;
  host::SortedDirectory entries;
  EXPECT_FALSE(entries.Read(host::kWorkingDirectory, dir.path().c_str()).failed());
  EXPECT_EQ(entries.size(), 0u);
  EXPECT_EQ(entries.Read(host::kWorkingDirectory, (dir / "missing").c_str()).code, ENOENT);
  EXPECT_EQ(entries.size(), 0u);
}

}  // namespace
