#include "app/settings_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "support/dos/settings_places.h"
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
      {"email = a@b", "a@b"},
      {"email=a@b", "a@b"},
      {" \temail \t=\t a@b \t", "a@b"},    // blanks and tabs around key and value
      {"email = a@b\r\n", "a@b"},          // a DOS line end
      {"email = a=b # c", "a=b # c"},      // after the first '=', all is the value
      {"email =", ""},                     // an empty value blanks the text
      {"email = \"  a b  \"", "  a b  "},  // quotes keep the blanks at the ends
      {"email = \"\"", ""},
      {"email = \"a\"b\"", "a\"b"},                   // only the outer quotes are taken off
      {"email = a\"b", "a\"b"},                       // a quote inside is a byte
      {"email = \xe9\x01\\n", "\xe9\x01\\n"},         // bytes pass unchanged
      {"# email = x\n\n   \n\t# x\nemail = y", "y"},  // comments and blank lines
      {"#email = x", std::nullopt},
      {std::string("email = a\0b", 11), std::string("a\0b", 3)},
      {"email = " + std::string(255, 'x'), std::string(255, 'x')},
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
      {"email", "T:1: expected \"key = value\""},
      {"# c\n\nemail a@b", "T:3: expected \"key = value\""},
      {"= a@b", "T:1: expected \"key = value\""},
      {"Email = a@b", "T:1: unknown setting \"Email\""},  // keys are lower case
      {"e-mail = a@b", "T:1: unknown setting \"e-mail\""},
      {"email = a\r\nemail = b", "T:2: \"email\" set again (first on line 1)"},
      {"email = \"a b", "T:1: the value of \"email\" has no closing double quote"},
      {"email = \"", "T:1: the value of \"email\" has no closing double quote"},
      {"email = " + std::string(256, 'x'), "T:1: the value of \"email\" is longer than 255 bytes"},
      {"email = \"" + std::string(256, 'x') + "\"",
       "T:1: the value of \"email\" is longer than 255 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Problem(c.text), c.problem) << c.text;
}

TEST(UserSettingsFile, XdgConfigHomeThenHome) {
  using Path = std::optional<std::string>;
  const struct {
    Path configHome, home, file;
  } cases[] = {
      {"/c", "/h", "/c/tallyup.conf"},
      {"/c/", "/h", "/c/tallyup.conf"},
      {std::nullopt, "/h", "/h/.config/tallyup.conf"},
      {"", "/h", "/h/.config/tallyup.conf"},
      {"rel", "/h", "/h/.config/tallyup.conf"},  // a relative directory is ignored
      {std::nullopt, "/", "/.config/tallyup.conf"},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
      {"rel", "rel", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::UserSettingsFile(c.configHome, c.home), c.file)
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
      {dir / "directory", dir / "directory: Is a directory"},
      {dir / "fifo", dir / "fifo: not a regular file"},  // and no wait for a writer
      {"/dev/null", "/dev/null: not a regular file"},
      {dir / "large", dir / "large: larger than 65536 bytes"},
      {dir / "bad", dir / "bad:2: expected \"key = value\""},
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
