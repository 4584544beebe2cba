#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/failure_line.h"

namespace app {

// Lines for standard error that a run gathers as it goes (its warnings, a
// usage mistake's message) and writes only once the screen is given back,
// so that none lands inside a drawn screen.
class Notices {
 public:
  struct Notice {
    Severity severity;
    std::string line;
  };

  // Never fails the run: with no memory to spare the line is dropped.
  void Add(Severity severity, std::string_view line) noexcept;
  const std::vector<Notice>& Lines() const { return lines_; }
  // The warnings added so far, a dropped line's among them.
  int Warnings() const { return warnings_; }

 private:
  std::vector<Notice> lines_;
  int warnings_ = 0;
};

}  // namespace app
