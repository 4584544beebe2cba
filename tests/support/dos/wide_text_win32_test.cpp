/*
 * Checks the conversion between Windows' UTF-16 names and UTF-8 in both directions. Any UTF-16,
 * even with unpaired surrogates, has to survive the way out and back, while malformed UTF-8 turns
 * into replacement characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/dos/common/wide_text.h"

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
  // Were a lone surrogate replaced on the way out, two different file names could become one.
  for (const auto& name : names) EXPECT_EQ(WideFromUtf8(Utf8FromWide(name)), name);
}

TEST(WideText, Utf8AndWhatIsNot) {
  const struct {
    std::string utf8;
    std::wstring wide;
    const char* why;
  } cases[] = {
      {"C:\\FILES\\UTIL", L"C:\\FILES\\UTIL", "ASCII"},
      {"\xc3\xa9", L"\u00e9", "two bytes"},
      {"\xe2\x82\xac", L"\u20ac", "three bytes"},
      {"\xf0\x9f\x98\x80", L"\U0001F600", "four bytes: a surrogate pair"},
      {"\xff", L"\ufffd", "a byte that begins nothing"},
      {"\xc3", L"\ufffd", "a sequence cut short at the end"},
      {"\xc3x", L"\ufffdx", "a sequence cut short by the next character"},
      {"\xc0\xaf", L"\ufffd\ufffd", "an overlong slash is no slash"},
      {"\xe0\x80\xaf", L"\ufffd\ufffd\ufffd", "nor in three bytes"},
      {"\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd", "above U+10FFFF"},
  };
  // Each refused byte gives one U+FFFD of its own, so E0 80 AF gives three; in C3 78 the x is
  // kept.
  for (const auto& c : cases) {
    EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.why;
  }
  EXPECT_EQ(Utf8FromWide(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
}

}  // namespace
}  // namespace host
