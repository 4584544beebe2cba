#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/files/page_reader.h"

namespace app {

inline constexpr std::string_view kStartMarker = "<!--#LIST -->";
inline constexpr std::string_view kEndMarker = "<!--#ENDLIST -->";

// Tells, as a page line is read piece by piece, whether it is the marker:
// its text, without the blanks before and after it, is exactly the marker,
// same characters, same case. A line that can no longer be the marker is
// passed over unread; of one that is, only its blanks are counted.
class MarkerWatch final : public files::LineSink {
 public:
  explicit MarkerWatch(std::string_view marker) : marker_(marker) {}

  void Take(std::string_view bytes) override;

  bool Matched() const { return !failed_ && matched_ == marker_.size(); }
  // The line's bytes when it is the marker: its blanks, the marker, its
  // blanks.
  std::string Line() const;

 private:
  std::string_view marker_;  // neither begins nor ends with a blank
  std::size_t leading_ = 0;
  std::size_t matched_ = 0;
  std::size_t trailing_ = 0;
  bool failed_ = false;
};

bool IsMarkerLine(std::string_view line, std::string_view marker);

}  // namespace app
