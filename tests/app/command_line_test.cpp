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
      {.optionWords = 0, .why = "nothing"},
      {.words = {"index"}, .optionWords = 0, .why = "a name alone"},
      {.words = {"-q", "index"}, .optionWords = 1, .options = {.quiet = true}, .why = "short"},
      {.words = {"--quiet", "index"}, .optionWords = 1, .options = {.quiet = true}, .why = "long"},
      {.words = {"--check", "index"}, .optionWords = 1, .options = {.check = true}, .why = ""},
      {.words = {"--diff", "index"},
       .optionWords = 1,
       .options = {.check = true, .diff = true},
       .why = "--diff checks too"},
      {.words = {"--strict", "-q", "--check", "x"},
       .optionWords = 3,
       .options = {.quiet = true, .check = true, .strict = true},
       .why = ""},
      {.words = {"-C", "/srv/www", "index"},
       .optionWords = 2,
       .options = {.directories = {"/srv/www"}},
       .why = "two words"},
      {.words = {"-C", "my site", "index"},
       .optionWords = 2,
       .options = {.directories = {"my site"}},
       .why = "a word with a blank"},
      {.words = {"-C", "-q", "index"},
       .optionWords = 2,
       .options = {.directories = {"-q"}},
       .why = "the directory is any word"},
      {.words = {"--directory=/srv/www", "x"},
       .optionWords = 1,
       .options = {.directories = {"/srv/www"}},
       .why = "one word"},
      {.words = {"--directory", "www", "x"},
       .optionWords = 2,
       .options = {.directories = {"www"}},
       .why = ""},
      {.words = {"-C", "a", "-C", "b", "x"},
       .optionWords = 4,
       .options = {.directories = {"a", "b"}},
       .why = "in order"},
      {.words = {"  -q", "index"},
       .optionWords = 1,
       .options = {.quiet = true},
       .why = "blanks before an option are skipped"},
      {.words = {" ", "-q", "index"},
       .optionWords = 2,
       .options = {.quiet = true},
       .why = "so is a word of blanks"},
      {.words = {"--", "-q"}, .optionWords = 0, .why = "-- is the tail's"},
      {.words = {"-q", "--", "-q"}, .optionWords = 1, .options = {.quiet = true}, .why = ""},
      {.words = {"--help"}, .optionWords = 0, .why = "--help is the tail's"},
      {.words = {"-q", "--help"}, .optionWords = 1, .options = {.quiet = true}, .why = ""},
      {.words = {"index", "-q"}, .optionWords = 0, .why = "nothing after the name is an option"},
      {.words = {"-Q", "index"}, .optionWords = 0, .why = "exactly so spelled"},
      {.words = {"-q ", "index"}, .optionWords = 0, .why = "a blank after it is part of the word"},
      {.words = {"--QUIET", "index"},
       .optionWords = 0,
       .why = "an unknown option is the tail's mistake"},
      {.words = {"--CHECK", "index"}, .optionWords = 0, .why = ""},
      {.words = {"-qC", "index"}, .optionWords = 0, .why = "short options are not run together"},
      {.words = {"-C/srv/www", "index"},
       .optionWords = 0,
       .why = "nor is the directory given in the same word"},
      {.words = {"--directoryx", "index"}, .optionWords = 0, .why = ""},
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
      {.words = {"-C"}, .option = "-C"},
      {.words = {"-q", "-C"}, .option = "-C"},
      {.words = {"-C", ""}, .option = "-C"},
      {.words = {"--directory"}, .option = "--directory"},
      {.words = {"--directory=", "index"}, .option = "--directory"},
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
