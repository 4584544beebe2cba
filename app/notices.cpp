#include "app/notices.h"

#include <new>

namespace app {

void Notices::Add(Severity severity, std::string_view line) noexcept {
  if (severity == Severity::kWarning) ++warnings_;
  try {
    lines_.push_back(Notice{severity, std::string(line)});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace app
