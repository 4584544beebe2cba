// Allocation in the interpreter built the ordinary way, with the C++
// runtime: the twin of allocation_lean.cpp. An allocation that fails ends
// the interpreter as in the lean build, instead of throwing an exception
// that nothing in the interpreter catches.

#include <cstdlib>

#include "interpreter/interpreter.h"

namespace {

void* Allocate(std::size_t size) {
  void* memory = std::malloc(size != 0 ? size : 1);
  if (memory == nullptr) tallycmd::EndForWantOfMemory();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
