#include "support/console/number_forms.h"

#include <gtest/gtest.h>

#include <limits>

namespace console {
namespace {

TEST(FormatSingle, EveryRowOfTheTableAndTheCountsOfARun) {
  const struct {
    float value;
    const char* form;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {20.0f, " 20"},
      {-1.0f, "-1"},
      {1000000.0f, " 1000000"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {1.5f, " 1.5"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.001f, " .001"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {0.00000001f, " 1E-08"},
      {3.14159265f, " 3.141593"},
      // Counts on a page.
      {12.0f, " 12"},
      {19.0f, " 19"},
      {1.0f, " 1"},
      // Seven nines rounded up carry into a new leading digit.
      {999999.96875f, " 1000000"},
      {0.1f, " .1"},
      {100.0f, " 100"},
      {123456.7f, " 123456.7"},
      {1e20f, " 1E+20"},
      {-1.5e-10f, "-1.5E-10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSingle(c.value), c.form) << "value " << c.value;
  }
}

TEST(FormatWhole, SignPlaceThenDigits) {
  const struct {
    std::int32_t value;
    const char* form;
  } cases[] = {{53, " 53"},        {1030, " 1030"},
               {0, " 0"},          {-5, "-5"},
               {-32768, "-32768"}, {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
               {65535, " 65535"}};
  for (const auto& c : cases) EXPECT_EQ(FormatWhole(c.value), c.form) << c.value;
}

}  // namespace
}  // namespace console
