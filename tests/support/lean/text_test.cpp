// The lean texts answer as std::string_view and std::string do, for the
// members the shared code uses.

#include "support/lean/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/lean/move.h"

namespace {

using lean::Text;
using lean::View;

const std::string kSamples[] = {
    "", "a", "abc", "a/b/c", "C:\\SITE\\FILES", std::string("n\0l", 3), "\xff\x01", "aaaa"};

TEST(LeanView, SearchesAndCutsAsStringView) {
  const std::string needles[] = {"", "a", "/", "b/c", "zz", "\xff"};
  for (const std::string& sample : kSamples) {
    const std::string_view expected(sample);
    const View view(sample);
    for (size_t at = 0; at <= sample.size() + 1; ++at) {
      EXPECT_EQ(std::string_view(view.substr(at)), expected.substr(std::min(at, sample.size())));
      EXPECT_EQ(std::string_view(view.substr(at, 2)),
                expected.substr(std::min(at, sample.size()), 2));
      for (const std::string& needle : needles) {
        EXPECT_EQ(view.find(View(needle), at), expected.find(needle, at)) << sample << needle;
        if (!needle.empty()) {
          EXPECT_EQ(view.find(needle[0], at), expected.find(needle[0], at));
          EXPECT_EQ(view.rfind(needle[0], at), expected.rfind(needle[0], at));
          EXPECT_EQ(view.find_first_of(View(needle), at), expected.find_first_of(needle, at));
        }
      }
    }
    for (const char c : {'a', '/', 'c', '\0'}) EXPECT_EQ(view.rfind(c), expected.rfind(c));
    for (const std::string& other : kSamples) {
      EXPECT_EQ(View(sample) == View(other), sample == other);
      EXPECT_EQ(View(sample) < View(other), sample < other) << sample << " < " << other;
      EXPECT_EQ(view.starts_with(other), expected.starts_with(other));
      EXPECT_EQ(view.ends_with(other), expected.ends_with(other));
    }
  }
}

TEST(LeanView, AViewOfNothingHoldsNoNullPointer) {
  // An empty std::string_view may have no data at all; the C library must
  // never see that null, not even for no bytes.
  const View none{std::string_view()};
  EXPECT_NE(none.data(), nullptr);
  EXPECT_EQ(none.find(View("")), 0u);
  EXPECT_TRUE(none == View(""));
  EXPECT_FALSE(none < View(""));
  EXPECT_NE(View(nullptr, 0).data(), nullptr);
}

TEST(LeanText, GrowsAndKeepsItsNul) {
  Text text;
  EXPECT_STREQ(text.c_str(), "");
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    text += static_cast<char>('a' + i % 26);
    expected += static_cast<char>('a' + i % 26);
    if (i % 7 == 0) {
      text += "--";
      expected += "--";
    }
  }
  EXPECT_EQ(std::string(text), expected);
  EXPECT_EQ(text.c_str()[text.size()], '\0');
  text.append(3, ' ');
  expected.append(3, ' ');
  text.pop_back();
  expected.pop_back();
  EXPECT_EQ(std::string(text), expected);
  text.clear();
  EXPECT_TRUE(text.empty());
  EXPECT_STREQ(text.c_str(), "");
}

TEST(LeanText, AppendsPartsOfItself) {
  // Growing moves the bytes that are being appended.
  Text text("abcdefghijklmnop");
  std::string expected = "abcdefghijklmnop";
  for (int i = 0; i < 6; ++i) {
    text += text.view().substr(2, 5);
    expected += expected.substr(2, 5);
    text += text;
    expected += expected;
  }
  EXPECT_EQ(std::string(text), expected);
}

TEST(LeanText, CopiesMovesAndJoins) {
  Text a("one");
  Text b = a;
  b += " two";
  EXPECT_EQ(std::string(a), "one");
  Text c = lean::Move(b);
  EXPECT_EQ(std::string(c), "one two");
  EXPECT_TRUE(b.empty());
  b = c;
  c = lean::Move(a);
  EXPECT_EQ(std::string(b), "one two");
  EXPECT_EQ(std::string(c), "one");
  EXPECT_EQ(std::string(View("x") + "yz"), "xyz");
  EXPECT_EQ(std::string(c.substr(1)), "ne");
  EXPECT_EQ(std::string(c.substr(5)), "");
}

TEST(LeanText, WritesDecimalNumbers) {
  for (const unsigned long long n : {0ull, 7ull, 10ull, 1234567890ull, 18446744073709551615ull})
    EXPECT_EQ(std::string(lean::Decimal(n)), std::to_string(n));
}

}  // namespace

// Only the bytes that act on a terminal are escaped, each as \xHH; a tab,
// text beyond ASCII and the backslashes of DOS paths stay as they are.
TEST(LeanText, EscapesControlBytesForStandardError) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {.text = "files\\util", .shown = "files\\util"},
      {.text = "a\tb", .shown = "a\tb"},
      {.text = "\x1b]0;OWNED\a\x1b[2J", .shown = "\\x1b]0;OWNED\\x07\\x1b[2J"},
      {.text = "line\r\nend", .shown = "line\\x0d\\x0aend"},
      {.text = std::string("n\0l", 3), .shown = "n\\x00l"},
      {.text = "del\x7f", .shown = "del\\x7f"},
      {.text = "caf\xc3\xa9 \xff", .shown = "caf\xc3\xa9 \xff"},
      {.text = "\x1f \x20", .shown = "\\x1f  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(lean::EscapeControlBytes(c.text)), c.shown) << c.text;
  }
  // Text of several lines keeps its line ends, and only them.
  EXPECT_EQ(std::string(lean::EscapeControlBytes("a\x1b[2J\nb\r\n\n", true)),
            "a\\x1b[2J\nb\\x0d\n\n");
}
