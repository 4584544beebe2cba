// Allocation in the lean interpreter, which is built without the C++
// runtime: its twin is allocation_ordinary.cpp, and both end the same way
// when memory runs out.

#include <stdlib.h>

#include "interpreter/interpreter.h"

namespace {

// A command needs little memory, and most runs end before the C library's
// allocator would have set up its heap: that costs system calls and page
// faults, on a virtual machine a fair part of a start. So memory comes
// first from a region of the executable's zeroed data, handed out in turn;
// what is given back there is reused only when it was the last piece handed
// out. Beyond it the C library's allocator takes over.
//
// The region goes behind all other zeroed data (the large-data section that
// the linker puts after it): the C library's own data, written at every
// start, then shares the page of the initialised data, which the host has
// written already when it loaded the program, instead of a page of its own
// past the region.
constexpr size_t kAlignment = 16;
[[gnu::section(".lbss")]] alignas(kAlignment) char g_region[64 * 1024];
size_t g_used = 0;
char* g_last = nullptr;

bool InRegion(const void* memory) {
  const char* byte = static_cast<const char*>(memory);
  return byte >= g_region && byte < g_region + sizeof g_region;
}

void* Allocate(size_t size) {
  const size_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (rounded >= size && rounded <= sizeof g_region - g_used) {
    g_last = g_region + g_used;
    g_used += rounded != 0 ? rounded : kAlignment;
    return g_last;
  }
  void* memory = malloc(size != 0 ? size : 1);
  if (memory == nullptr) tallycmd::EndForWantOfMemory();
  return memory;
}

void Release(void* memory) {
  if (!InRegion(memory)) {
    free(memory);
  } else if (memory == g_last) {
    g_used = static_cast<size_t>(g_last - g_region);
    g_last = nullptr;
  }
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, size_t) noexcept { Release(memory); }
void operator delete[](void* memory, size_t) noexcept { Release(memory); }
