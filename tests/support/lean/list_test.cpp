// The lean list and its sort against std::vector and std::stable_sort.

#include "support/lean/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/lean/text.h"

namespace {

using lean::List;
using lean::Text;

// Copies into standard strings, so that a mismatch is compared and printed by GoogleTest.
std::vector<std::string> Strings(const List<Text>& list) {
  std::vector<std::string> strings;
  for (const Text& text : list) strings.push_back(text);
  return strings;
}

TEST(LeanList, GrowsCopiesAndMoves) {
  List<Text> list;
  std::vector<std::string> expected;
  // A hundred appends make the list grow with elements already in it.
  for (int i = 0; i < 100; ++i) {
    list.push_back(Text(lean::Decimal(i)));
    expected.push_back(std::to_string(i));
  }
  EXPECT_EQ(Strings(list), expected);
  List<Text> copy = list;
  // Shortening the copy must leave the original at 100, which shows that they share no storage.
  copy.pop_back();
  EXPECT_EQ(list.size(), 100u);
  EXPECT_EQ(copy.size(), 99u);
  List<Text> moved = lean::Move(copy);
  // Stricter than the standard library's usual promise for a moved-from object: the source must be
  // empty.
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.size(), 99u);
  const List<Text> converted = std::vector<std::string>{"a", "b"};
  EXPECT_EQ(Strings(converted), (std::vector<std::string>{"a", "b"}));
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

TEST(LeanList, SortsStablyAsStableSort) {
  // Pairs of (key, arrival): equal keys keep their arrival order.
  struct Item {
    int key = 0;
    int arrival = 0;
    // The comparison used for sorting ignores `arrival`, but equality includes it, so two tied
    // items in the wrong order fail.
    bool operator==(const Item&) const = default;
  };
  // A fixed seed and wrapping unsigned arithmetic give the same data on every run.
  unsigned seed = 12345;
  for (const size_t n : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 100u, 1000u, 1023u}) {
    List<Item> list;
    std::vector<Item> expected;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Only 50 keys exist, so 1000 items are bound to contain many ties.
      const Item item{static_cast<int>((seed >> 16) % 50), static_cast<int>(i)};
      list.push_back(item);
      expected.push_back(item);
    }
    const auto less = [](const Item& a, const Item& b) { return a.key < b.key; };
    lean::Sort(list, less);
    std::stable_sort(expected.begin(), expected.end(), less);
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(list[i], expected[i]) << n << " at " << i;
  }
}

}  // namespace
