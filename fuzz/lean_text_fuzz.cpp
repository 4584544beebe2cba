// The lean texts that the interpreter is built with against std::string and
// std::string_view over any bytes: two paths to one result.
//
// The input is split at its first NUL into a text and a needle; every
// search, cut, comparison and append must answer as the standard types do.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/lean/list.h"
#include "support/lean/text.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Broken(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  const std::string_view needle =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  const lean::View view(text);
  const lean::View other(needle);

  for (size_t at = 0; at <= text.size() + 1; ++at) {
    Check(view.find(other, at) == text.find(needle, at), "find of a text");
    Check(view.find_first_of(other, at) == text.find_first_of(needle, at), "find_first_of");
    if (!needle.empty()) {
      Check(view.find(needle[0], at) == text.find(needle[0], at), "find of a byte");
      Check(view.rfind(needle[0], at) == text.rfind(needle[0], at), "rfind of a byte");
    }
    const size_t from = at < text.size() ? at : text.size();
    Check(std::string_view(view.substr(at, needle.size())) == text.substr(from, needle.size()),
          "substr");
  }
  Check((view == other) == (text == needle), "==");
  Check((view < other) == (text < needle), "<");
  Check(view.starts_with(other) == text.starts_with(needle), "starts_with");
  Check(view.ends_with(other) == text.ends_with(needle), "ends_with");

  // Appends, also of a part of itself, which growing moves.
  lean::Text grown(text);
  std::string expected(text);
  for (size_t round = 0; round < 4; ++round) {
    grown += other;
    expected += needle;
    grown += grown.view().substr(round, 3);
    expected += expected.substr(round, 3);
    grown.push_back(static_cast<char>(round));
    expected.push_back(static_cast<char>(round));
  }
  Check(std::string(grown) == expected, "appends");
  Check(grown.c_str()[grown.size()] == '\0', "the NUL after the bytes");

  // The bytes sorted as std::string sorts texts: one text per byte pair.
  lean::List<lean::Text> pieces;
  for (size_t at = 0; at < input.size(); at += 2) pieces.push_back(lean::Text(input.substr(at, 2)));
  lean::Sort(pieces, [](const lean::Text& a, const lean::Text& b) { return a < b; });
  for (size_t i = 1; i < pieces.size(); ++i) {
    Check(!(std::string(pieces[i]) < std::string(pieces[i - 1])), "sorted order");
  }
  return 0;
}
