#pragma once

// A command that cannot go on: its message is shown once, at the one trap
// in the interpreter's run, and the exit status is 1.

#include <string>
#include <string_view>

namespace tallycmd {

struct CommandFailure {
  std::string message;
};

[[noreturn]] inline void Fail(std::string_view message) {
  throw CommandFailure{std::string(message)};
}

}  // namespace tallycmd
