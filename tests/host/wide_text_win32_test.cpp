#include <gtest/gtest.h>

#include <string>

#include "host/win32.h"

namespace host {
namespace {

TEST(WideText, EveryWindowsNameComesBackUnchanged) {
  const std::wstring names[] = {
      L"",
      L"index.htm",
      L"\u00e9t\u00e9 \u4e2d\u6587",                   // two and three bytes in UTF-8
      L"\U0001F600 smile",                             // a surrogate pair, four bytes
      std::wstring(1, wchar_t(0xD800)) + L"x",         // a lone high surrogate
      L"x" + std::wstring(1, wchar_t(0xDC00)),         // a lone low surrogate
      std::wstring{wchar_t(0xDC00), wchar_t(0xD800)},  // the pair's halves the wrong way round
  };
  for (const auto& name : names) EXPECT_EQ(WideFromUtf8(Utf8FromWide(name)), name);
}

TEST(WideText, Utf8AndWhatIsNot) {
  const struct {
    std::string utf8;
    std::wstring wide;
    const char* why;
  } cases[] = {
      {.utf8 = "C:\\FILES\\UTIL", .wide = L"C:\\FILES\\UTIL", .why = "ASCII"},
      {.utf8 = "\xc3\xa9", .wide = L"\u00e9", .why = "two bytes"},
      {.utf8 = "\xe2\x82\xac", .wide = L"\u20ac", .why = "three bytes"},
      {.utf8 = "\xf0\x9f\x98\x80", .wide = L"\U0001F600", .why = "four bytes: a surrogate pair"},
      {.utf8 = "\xff", .wide = L"\ufffd", .why = "a byte that begins nothing"},
      {.utf8 = "\xc3", .wide = L"\ufffd", .why = "a sequence cut short at the end"},
      {.utf8 = "\xc3x", .wide = L"\ufffdx", .why = "a sequence cut short by the next character"},
      {.utf8 = "\xc0\xaf", .wide = L"\ufffd\ufffd", .why = "an overlong slash is no slash"},
      {.utf8 = "\xe0\x80\xaf", .wide = L"\ufffd\ufffd\ufffd", .why = "nor in three bytes"},
      {.utf8 = "\xf4\x90\x80\x80", .wide = L"\ufffd\ufffd\ufffd\ufffd", .why = "above U+10FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.why;
  }
  EXPECT_EQ(Utf8FromWide(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
}

}  // namespace
}  // namespace host
