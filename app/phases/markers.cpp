#include "app/phases/markers.h"

namespace app {

void MarkerWatch::Take(std::string_view bytes) {
  for (const char c : bytes) {
    if (failed_) return;
    if (matched_ == 0 && c == ' ') {
      ++leading_;
    } else if (matched_ < marker_.size()) {
      failed_ = c != marker_[matched_];
      ++matched_;
    } else if (c == ' ') {
      ++trailing_;
    } else {
      failed_ = true;
    }
  }
}

std::string MarkerWatch::Line() const {
  std::string line(leading_, ' ');
  line.append(marker_);
  line.append(trailing_, ' ');
  return line;
}

bool IsMarkerLine(std::string_view line, std::string_view marker) {
  MarkerWatch watch(marker);
  watch.Take(line);
  return watch.Matched();
}

}  // namespace app
