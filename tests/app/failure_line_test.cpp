#include "app/failure_line.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace app {
namespace {

TEST(FailureLine, NumbersThenTheFileWhereThereIsOneThenTheReason) {
  const struct {
    int number;
    unsigned step;
    errors::FailureDetail detail;
    const char* line;
  } cases[] = {
      {53,
       71,
       {"INDEX.HTM", "/srv/www/index.htm", ENOENT},
       "tallyup: error 53 at step 71: INDEX.HTM (/srv/www/index.htm): No such file or directory"},
      // A check of the program's own: the error's message is the reason.
      {62,
       80,
       {"INDEX.HTM", "/srv/www/index.htm", 0},
       "tallyup: error 62 at step 80: INDEX.HTM (/srv/www/index.htm): Input past end of file"},
      // A name the rules refuse reaches no host path.
      {64,
       20,
       {"INDEX.HTM.DAT", "", 0},
       "tallyup: error 64 at step 20: INDEX.HTM.DAT: Bad file name"},
      // A step that worked on no file.
      {5, 56, {}, "tallyup: error 5 at step 56: Illegal function call"},
      {70, 47, {"", "", 0}, "tallyup: error 70 at step 47: Permission denied"},
      // A failure without a number names the machinery's own message.
      {1001, 1242, {}, "tallyup: error 1001 at step 1242: String space corrupt"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureLine(c.number, c.step, c.detail), c.line);
}

}  // namespace
}  // namespace app
