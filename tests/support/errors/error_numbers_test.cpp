#include "support/errors/error_numbers.h"

#include <gtest/gtest.h>

#include "support/errors/raise.h"

namespace errors {
namespace {

TEST(ErrorNumbers, MessagesAndTheUnprintableRest) {
  EXPECT_EQ(ErrorMessage(53), "File not found");
  EXPECT_EQ(ErrorMessage(75), "Path/File access error");
  EXPECT_EQ(ErrorMessage(1), "Unprintable error");
  EXPECT_EQ(ErrorMessage(100), "Unprintable error");
  EXPECT_EQ(ErrorMessage(kStringSpaceCorrupt), "String space corrupt");
  EXPECT_TRUE(IsNumbered(255));
  EXPECT_FALSE(IsNumbered(kOutOfStackSpace));
}

}  // namespace
}  // namespace errors
