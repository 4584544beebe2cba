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

std::string ListingArgument(std::string_view path) {
  if (path.find('"') != std::string_view::npos) return std::string(path);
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
  if (named.find_first_of(kWordEnds) == std::string_view::npos) return std::string(path);
  std::string argument;
  argument.reserve(path.size() + 2);
  argument += '"';
  argument += named;
  argument += '"';
  argument += path.substr(end);
  return argument;
}

}  // namespace app
