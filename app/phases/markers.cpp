#include "app/phases/markers.h"

namespace app {

bool IsMarkerLine(std::string_view line, std::string_view marker) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1) == marker;
}

}  // namespace app
