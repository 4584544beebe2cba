#include "app/settings_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "host/settings_places.h"
#include "tests/tools/test_tools.h"

namespace app {
namespace {

using test_tools::TempDir;
using test_tools::WriteFile;

InstallationSettings Read(std::string_view text) {
  InstallationSettings settings;
  ReadSettingsText(text, "T", settings);
  return settings;
}

// The error a text gives, or "" when it is read.
std::string Problem(std::string_view text) {
  try {
    Read(text);
  } catch (const SettingsError& error) {
    return error.what();
  }
  return "";
}

TEST(SettingsText, WhatALineGives) {
  const struct {
    std::string text;
    std::optional<std::string> email;  // nothing: the build's value
  } cases[] = {
      {.text = "email = a@b", .email = "a@b"},
      {.text = "email=a@b", .email = "a@b"},
      {.text = " \temail \t=\t a@b \t", .email = "a@b"},    // blanks and tabs around key and value
      {.text = "email = a@b\r\n", .email = "a@b"},          // a DOS line end
      {.text = "email = a=b # c", .email = "a=b # c"},      // after the first '=', all is the value
      {.text = "email =", .email = ""},                     // an empty value blanks the text
      {.text = "email = \"  a b  \"", .email = "  a b  "},  // quotes keep the blanks at the ends
      {.text = "email = \"\"", .email = ""},
      {.text = "email = \"a\"b\"", .email = "a\"b"},  // only the outer quotes are taken off
      {.text = "email = a\"b", .email = "a\"b"},      // a quote inside is a byte
      {.text = "email = \xe9\x01\\n", .email = "\xe9\x01\\n"},         // bytes pass unchanged
      {.text = "# email = x\n\n   \n\t# x\nemail = y", .email = "y"},  // comments and blank lines
      {.text = "#email = x", .email = std::nullopt},
      {.text = std::string("email = a\0b", 11), .email = std::string("a\0b", 3)},
      {.text = "email = " + std::string(255, 'x'), .email = std::string(255, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    InstallationSettings read;
    ASSERT_NO_THROW(read = Read(c.text));
    EXPECT_EQ(read.emailAddress, c.email.value_or(InstallationSettings().emailAddress));
  }
}

TEST(SettingsText, EachKeySetsItsText) {
  const InstallationSettings read = Read(
      "publisher_notice = (C) Me\n"
      "dialup_1 = one\n"
      "dialup_2 = two\n"
      "telnet_host = host\n"
      "email = me@host\n");
  EXPECT_EQ(read.publisherNotice, "(C) Me");
  EXPECT_EQ(read.firstDialUp, "one");
  EXPECT_EQ(read.secondDialUp, "two");
  EXPECT_EQ(read.telnetWebHost, "host");
  EXPECT_EQ(read.emailAddress, "me@host");
  // A key left out keeps its value.
  InstallationSettings settings;
  settings.firstDialUp = "kept";
  ReadSettingsText("email = x", "T", settings);
  EXPECT_EQ(settings.firstDialUp, "kept");
}

TEST(SettingsText, MalformedLinesNameTheFileAndTheLine) {
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {.text = "email", .problem = "T:1: expected \"key = value\""},
      {.text = "# c\n\nemail a@b", .problem = "T:3: expected \"key = value\""},
      {.text = "= a@b", .problem = "T:1: expected \"key = value\""},
      {.text = "Email = a@b", .problem = "T:1: unknown setting \"Email\""},  // keys are lower case
      {.text = "e-mail = a@b", .problem = "T:1: unknown setting \"e-mail\""},
      {.text = "email = a\r\nemail = b", .problem = "T:2: \"email\" set again (first on line 1)"},
      {.text = "email = \"a b",
       .problem = "T:1: the value of \"email\" has no closing double quote"},
      {.text = "email = \"", .problem = "T:1: the value of \"email\" has no closing double quote"},
      {.text = "email = " + std::string(256, 'x'),
       .problem = "T:1: the value of \"email\" is longer than 255 bytes"},
      {.text = "email = \"" + std::string(256, 'x') + "\"",
       .problem = "T:1: the value of \"email\" is longer than 255 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Problem(c.text), c.problem) << c.text;
}

TEST(UserSettingsFile, XdgConfigHomeThenHome) {
  using Path = std::optional<std::string>;
  const struct {
    Path configHome, home, file;
  } cases[] = {
      {.configHome = "/c", .home = "/h", .file = "/c/tallyup.conf"},
      {.configHome = "/c/", .home = "/h", .file = "/c/tallyup.conf"},
      {.configHome = std::nullopt, .home = "/h", .file = "/h/.config/tallyup.conf"},
      {.configHome = "", .home = "/h", .file = "/h/.config/tallyup.conf"},
      // a relative directory is ignored
      {.configHome = "rel", .home = "/h", .file = "/h/.config/tallyup.conf"},
      {.configHome = std::nullopt, .home = "/", .file = "/.config/tallyup.conf"},
      {.configHome = std::nullopt, .home = std::nullopt, .file = std::nullopt},
      {.configHome = std::nullopt, .home = "", .file = std::nullopt},
      {.configHome = "rel", .home = "rel", .file = std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::UserSettingsFile(c.configHome, c.home), c.file)
        << c.configHome.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

// The real files: the system's first, the user's over it, a missing one
// passed over; an unreadable or malformed one stops with its name.
TEST(LoadSettings, FilesInTurnTheLaterWinning) {
  TempDir dir;
  WriteFile(dir / "system", "email = sys\ndialup_1 = sys\n");
  WriteFile(dir / "user", "email = user\n");
  const InstallationSettings loaded =
      LoadSettings({dir / "system", dir / "missing", dir / "no/such/dir", dir / "user"});
  EXPECT_EQ(loaded.emailAddress, "user");
  EXPECT_EQ(loaded.firstDialUp, "sys");
  EXPECT_EQ(loaded.secondDialUp, InstallationSettings().secondDialUp);
  // A component that is no directory: no file there either.
  EXPECT_EQ(LoadSettings({dir / "user/tallyup.conf"}).emailAddress,
            InstallationSettings().emailAddress);
}

TEST(LoadSettings, FilesThatCannotBeUsed) {
  TempDir dir;
  test_tools::MakeDirectory(dir / "directory");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteFile(dir / "large", std::string(kSettingsFileLimit + 1, '#'));
  WriteFile(dir / "bad", "email = a\nwhat\n");
  const struct {
    std::string file, problem;
  } cases[] = {
      {.file = dir / "directory", .problem = dir / "directory: Is a directory"},
      // and no wait for a writer
      {.file = dir / "fifo", .problem = dir / "fifo: not a regular file"},
      {.file = "/dev/null", .problem = "/dev/null: not a regular file"},
      {.file = dir / "large", .problem = dir / "large: larger than 65536 bytes"},
      {.file = dir / "bad", .problem = dir / "bad:2: expected \"key = value\""},
  };
  for (const auto& c : cases) {
    try {
      LoadSettings({dir / "missing", c.file});
      ADD_FAILURE() << c.file << " was read";
    } catch (const SettingsError& error) {
      EXPECT_EQ(error.what(), c.problem);
      EXPECT_EQ(SettingsErrorLine(error), "tallyup: " + c.problem);
    }
  }
  // The limit itself is a file's size.
  WriteFile(dir / "large", std::string(kSettingsFileLimit, '#'));
  EXPECT_NO_THROW(LoadSettings({dir / "large"}));
}

}  // namespace
}  // namespace app
