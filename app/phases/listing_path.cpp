#include "app/phases/listing_path.h"

#include <algorithm>

namespace app {
namespace {

// cmd.exe separates commands at & and |, redirects at < and >, escapes with
// ^ and expands variables between % (inside quotes too, and before it looks
// for the others). A line end (a quoted field keeps it) ends the command
// before the redirection behind it, and what follows might be read as a
// command of its own.
constexpr std::string_view kSyntaxBytes = "&|<>^%\r\n";

}  // namespace

bool IsInertListingPath(std::string_view path) {
  if (path.find_first_of(kSyntaxBytes) != std::string_view::npos) return false;
  // An unpaired quote would take the redirection into the path.
  return std::count(path.begin(), path.end(), '"') % 2 == 0;
}

}  // namespace app
