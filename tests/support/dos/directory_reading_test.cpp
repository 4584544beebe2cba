// The directory reader against std::filesystem on real directories.

#include "support/dos/common/directory_reading.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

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
  } cases[] = {{dir / "missing", ENOENT}, {dir / "file", ENOTDIR}};
  for (const auto& c : cases) {
    host::DirectoryReader reader(host::kWorkingDirectory, c.path.c_str());
    EXPECT_EQ(reader.error().code, c.error) << c.path;
    host::ToldEntry told;
    EXPECT_FALSE(reader.Next(told)) << c.path;
  }
}

}  // namespace
