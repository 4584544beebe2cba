#pragma once

// Ending the process at once: no destructor runs and nothing buffered is
// written, for a program that cannot go on (its memory ran out).

namespace host {

[[noreturn]] void EndProcessNow(int status);

}  // namespace host
