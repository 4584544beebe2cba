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
      {.value = 0.0f, .form = " 0"},
      {.value = -0.0f, .form = " 0"},
      {.value = 20.0f, .form = " 20"},
      {.value = -1.0f, .form = "-1"},
      {.value = 1000000.0f, .form = " 1000000"},
      {.value = 9999999.0f, .form = " 9999999"},
      {.value = 10000000.0f, .form = " 1E+07"},
      {.value = 12345678.0f, .form = " 1.234568E+07"},
      {.value = 16777216.0f, .form = " 1.677722E+07"},
      {.value = 1.5f, .form = " 1.5"},
      {.value = 0.5f, .form = " .5"},
      {.value = -0.25f, .form = "-.25"},
      {.value = 0.001f, .form = " .001"},
      {.value = 0.1234567f, .form = " .1234567"},
      {.value = 0.01234567f, .form = " 1.234567E-02"},
      {.value = 0.00000001f, .form = " 1E-08"},
      {.value = 3.14159265f, .form = " 3.141593"},
      // Counts on a page.
      {.value = 12.0f, .form = " 12"},
      {.value = 19.0f, .form = " 19"},
      {.value = 1.0f, .form = " 1"},
      // Seven nines rounded up carry into a new leading digit.
      {.value = 999999.96875f, .form = " 1000000"},
      {.value = 0.1f, .form = " .1"},
      {.value = 100.0f, .form = " 100"},
      {.value = 123456.7f, .form = " 123456.7"},
      {.value = 1e20f, .form = " 1E+20"},
      {.value = -1.5e-10f, .form = "-1.5E-10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSingle(c.value), c.form) << "value " << c.value;
  }
}

TEST(FormatWhole, SignPlaceThenDigits) {
  const struct {
    std::int32_t value;
    const char* form;
  } cases[] = {{.value = 53, .form = " 53"},
               {.value = 1030, .form = " 1030"},
               {.value = 0, .form = " 0"},
               {.value = -5, .form = "-5"},
               {.value = -32768, .form = "-32768"},
               {.value = std::numeric_limits<std::int32_t>::min(), .form = "-2147483648"},
               {.value = 65535, .form = " 65535"}};
  for (const auto& c : cases) EXPECT_EQ(FormatWhole(c.value), c.form) << c.value;
}

}  // namespace
}  // namespace console
