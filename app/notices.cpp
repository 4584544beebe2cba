#include "app/notices.h"

#include <new>

namespace app {

void Notices::Add(std::string_view line) noexcept {
  try {
    lines_.emplace_back(line);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace app
