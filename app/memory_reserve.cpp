#include "app/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace app {
namespace {

// Enough for the failure's exception, the error screen's texts and the
// fatal report.
constexpr std::size_t kReserveSize = 64 * 1024;

void* g_reserve = nullptr;

// The allocation that failed is not tried again with the reserve: that would
// only let the next one fail with nothing left.
void GiveBackReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool KeepMemoryReserve() {
  g_reserve = std::malloc(kReserveSize);
  if (g_reserve == nullptr) return false;
  std::set_new_handler(GiveBackReserve);
  return true;
}

}  // namespace app
