#include "support/dos/command_tail.h"

namespace dos {

std::string CommandTail(int argc, const char* const argv[]) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

}  // namespace dos
