#include <algorithm>
#include <string>

#include "app/phases/phases.h"

namespace app {
namespace {

// cmd.exe separates commands at & and |, redirects at < and >, escapes with
// ^ and expands variables between % (inside quotes too, and before it looks
// for the others). A line end (a quoted field keeps it) ends the command
// before the redirection behind it, and what follows might be read as a
// command of its own.
constexpr std::string_view kSyntaxBytes = "&|<>^%\r\n";

// What ends a word for cmd.exe; the companion interpreter ends one at the
// first two.
constexpr std::string_view kWordEnds = " \t,;=";
constexpr std::string_view kBlanks = " \t";

// Whether `word` is made of DIR's switches alone, as a list file written
// the DOS way puts them before the path ("/S FILES", "/A:-D/B FILES"):
// single letters, and the three that take letters of their own. A host
// path such as "/srv" is no switch.
bool IsSwitchWord(std::string_view word) {
  if (word.size() < 2 || word[0] != '/') return false;
  for (std::size_t at = 0; at < word.size();) {
    const std::size_t next = std::min(word.find('/', at + 1), word.size());
    std::string_view piece = word.substr(at + 1, next - at - 1);
    at = next;
    if (piece.empty()) return false;
    const char letter = static_cast<char>(piece[0] & ~0x20);
    piece.remove_prefix(1);
    if (piece.empty() &&
        std::string_view("ABCDLNOPQRSTWX4").find(letter) != std::string_view::npos) {
      continue;
    }
    const std::string_view takes = letter == 'A'   ? "DHSLRAIO"
                                   : letter == 'O' ? "NSEDG"
                                   : letter == 'T' ? "CAW"
                                                   : "";
    if (takes.empty()) return false;
    if (piece.starts_with(':')) piece.remove_prefix(1);
    for (const char c : piece) {
      if (c != '-' && takes.find(static_cast<char>(c & ~0x20)) == std::string_view::npos) {
        return false;
      }
    }
  }
  return true;
}

// The switches that stand before the path, with the blanks behind them.
std::size_t LeadingSwitchesEnd(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = path.find_first_of(kBlanks, start);
    if (blank == std::string_view::npos || !IsSwitchWord(path.substr(start, blank - start))) {
      return start;
    }
    const std::size_t next = path.find_first_not_of(kBlanks, blank);
    if (next == std::string_view::npos) return start;
    start = next;
  }
}

}  // namespace

std::string SyntaxInListingPath(std::string_view path) {
  const std::size_t at = path.find_first_of(kSyntaxBytes);
  if (at != std::string_view::npos) {
    if (path[at] == '\r' || path[at] == '\n') return "a line end";
    return std::string("'") + path[at] + "'";
  }
  // An unpaired quote would take the redirection into the path.
  if (std::count(path.begin(), path.end(), '"') % 2 != 0) return "an unpaired double quote";
  return {};
}

std::string ListingArgument(std::string_view whole) {
  if (whole.find('"') != std::string_view::npos) return std::string(whole);
  const std::size_t start = LeadingSwitchesEnd(whole);
  const std::string_view path = whole.substr(start);
  // The path ends before the blanks in front of its last words that begin
  // with "/", and before blanks of its own at its end (a trailing tab, which
  // the field reader keeps).
  const auto lastBlank = [path](std::size_t end) {
    return end == 0 ? std::string_view::npos : path.find_last_of(kBlanks, end - 1);
  };
  const auto endOfText = [path](std::size_t end) {
    const std::size_t last =
        end == 0 ? std::string_view::npos : path.find_last_not_of(kBlanks, end - 1);
    return last == std::string_view::npos ? 0 : last + 1;
  };
  std::size_t end = endOfText(path.size());
  for (;;) {
    const std::size_t blank = lastBlank(end);
    if (blank == std::string_view::npos || path[blank + 1] != '/' || endOfText(blank) == 0) break;
    end = endOfText(blank);
  }
  const std::string_view named = path.substr(0, end);
  if (named.find_first_of(kWordEnds) == std::string_view::npos) return std::string(whole);
  std::string argument;
  argument.reserve(whole.size() + 2);
  argument += whole.substr(0, start);
  argument += '"';
  argument += named;
  argument += '"';
  argument += path.substr(end);
  return argument;
}

}  // namespace app
