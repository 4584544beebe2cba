#include "app/command_line.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Options are taken from the front, one word at a time, until a word is
// none of them; that word and what follows are the tail's, read as before.
TEST(TakeOptions, WordsInFrontUntilOneIsNoOption) {
  const struct {
    std::vector<std::string> words;
    std::size_t optionWords;
    RunOptions options;
    const char* why;
  } cases[] = {
      {{}, 0, {}, "nothing"},
      {{"index"}, 0, {}, "a name alone"},
      {{"-q", "index"}, 1, {.quiet = true}, "short"},
      {{"--quiet", "index"}, 1, {.quiet = true}, "long"},
      {{"--check", "index"}, 1, {.check = true}, ""},
      {{"--diff", "index"}, 1, {.check = true, .diff = true}, "--diff checks too"},
      {{"--strict", "-q", "--check", "x"}, 3, {.quiet = true, .check = true, .strict = true}, ""},
      {{"-C", "/srv/www", "index"}, 2, {.directories = {"/srv/www"}}, "two words"},
      {{"-C", "my site", "index"}, 2, {.directories = {"my site"}}, "a word with a blank"},
      {{"-C", "-q", "index"}, 2, {.directories = {"-q"}}, "the directory is any word"},
      {{"--directory=/srv/www", "x"}, 1, {.directories = {"/srv/www"}}, "one word"},
      {{"--directory", "www", "x"}, 2, {.directories = {"www"}}, ""},
      {{"-C", "a", "-C", "b", "x"}, 4, {.directories = {"a", "b"}}, "in order"},
      {{"  -q", "index"}, 1, {.quiet = true}, "blanks before an option are skipped"},
      {{" ", "-q", "index"}, 2, {.quiet = true}, "so is a word of blanks"},
      {{"--", "-q"}, 0, {}, "-- is the tail's"},
      {{"-q", "--", "-q"}, 1, {.quiet = true}, ""},
      {{"--help"}, 0, {}, "--help is the tail's"},
      {{"-q", "--help"}, 1, {.quiet = true}, ""},
      {{"index", "-q"}, 0, {}, "nothing after the name is an option"},
      {{"-Q", "index"}, 0, {}, "exactly so spelled"},
      {{"-q ", "index"}, 0, {}, "a blank after it is part of the word"},
      {{"--QUIET", "index"}, 0, {}, "an unknown option is the tail's mistake"},
      {{"--CHECK", "index"}, 0, {}, ""},
      {{"-qC", "index"}, 0, {}, "short options are not run together"},
      {{"-C/srv/www", "index"}, 0, {}, "nor is the directory given in the same word"},
      {{"--directoryx", "index"}, 0, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words) + " " + c.why);
    const CommandLine line = TakeOptions(c.words);
    EXPECT_EQ(line.optionWords, c.optionWords);
    EXPECT_FALSE(line.missingDirectory);
    EXPECT_EQ(line.options.quiet, c.options.quiet);
    EXPECT_EQ(line.options.check, c.options.check);
    EXPECT_EQ(line.options.diff, c.options.diff);
    EXPECT_EQ(line.options.strict, c.options.strict);
    EXPECT_EQ(line.options.directories, c.options.directories);
  }
}

TEST(TakeOptions, ADirectoryOptionWithoutItsDirectory) {
  const struct {
    std::vector<std::string> words;
    const char* option;
  } cases[] = {
      {{"-C"}, "-C"},
      {{"-q", "-C"}, "-C"},
      {{"-C", ""}, "-C"},
      {{"--directory"}, "--directory"},
      {{"--directory=", "index"}, "--directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const CommandLine line = TakeOptions(c.words);
    ASSERT_TRUE(line.missingDirectory);
    EXPECT_EQ(*line.missingDirectory, c.option);
  }
}

}  // namespace
}  // namespace app
