// The directory reader against std::filesystem on real directories.

#include "support/dos/common/directory_reader.h"

#include <dirent.h>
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

// Every entry but "." and "..", with the type the directory tells.
std::map<std::string, unsigned char> Read(const std::string& directory) {
  dos::DirectoryReader reader(directory.c_str());
  EXPECT_EQ(reader.error(), 0);
  std::map<std::string, unsigned char> entries;
  lean::View name;
  unsigned char type = DT_UNKNOWN;
  bool dots = false;
  while (reader.Next(name, type)) {
    const std::string text(name);
    if (text == "." || text == "..") {
      dots = true;
      continue;
    }
    EXPECT_TRUE(entries.emplace(text, type).second) << "twice: " << text;
  }
  EXPECT_TRUE(dots);
  return entries;
}

TEST(DirectoryReader, ReadsEveryEntryOfALargeDirectoryOnce) {
  // More than one buffer of records, names of every length.
  TempDir dir;
  std::map<std::string, unsigned char> expected;
  for (int i = 0; i < 700; ++i) {
    const std::string name = std::string(1 + i % 200, 'n') + std::to_string(i);
    test_tools::WriteFile(dir / name, "");
    expected[name] = DT_REG;
  }
  test_tools::MakeDirectory(dir / "sub");
  expected["sub"] = DT_DIR;
  ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
  expected["link"] = DT_LNK;
  const auto entries = Read(dir.path());
  ASSERT_EQ(entries.size(), expected.size());
  for (const auto& [name, type] : entries) {
    ASSERT_TRUE(expected.count(name)) << name;
    // A file system may leave the type unknown; the callers look then.
    if (type != DT_UNKNOWN) {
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
  } cases[] = {{dir / "missing", ENOENT}, {dir / "file", ENOTDIR}};
  for (const auto& c : cases) {
    dos::DirectoryReader reader(c.path.c_str());
    EXPECT_EQ(reader.error(), c.error) << c.path;
    lean::View name;
    unsigned char type = DT_UNKNOWN;
    EXPECT_FALSE(reader.Next(name, type)) << c.path;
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

  dos::SortedDirectory entries;
  ASSERT_EQ(entries.Read(dir.path().c_str()), 0);
  std::vector<std::string> read;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const std::string name(entries.name(at));
    read.push_back(name);
    const unsigned char type = entries.type(at);
    if (type == DT_UNKNOWN) continue;  // the file system does not tell
    EXPECT_EQ(type, name == "sub" ? DT_DIR : name == "link" ? DT_LNK : DT_REG) << name;
  }
  EXPECT_EQ(read, names);

  // Read again, the store holds the new directory's entries alone.
  TempDir other;
  test_tools::WriteFile(other / "only", "");
  ASSERT_EQ(entries.Read(other.path().c_str()), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries.name(0)), "only");
}

TEST(SortedDirectory, AnEmptyDirectoryHasNoEntriesAndAMissingOneTellsWhy) {
  TempDir dir;
  dos::SortedDirectory entries;
  EXPECT_EQ(entries.Read(dir.path().c_str()), 0);
  EXPECT_EQ(entries.size(), 0u);
  EXPECT_EQ(entries.Read((dir / "missing").c_str()), ENOENT);
  EXPECT_EQ(entries.size(), 0u);
}

}  // namespace
