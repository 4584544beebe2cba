#pragma once

namespace app {

// Keeps a little memory back from the start of a run and has the memory's
// running out give it back and raise std::bad_alloc at once: the failure is
// then raised, trapped, shown on the error screen and reported with what
// was kept back, where otherwise not even the failure could be raised.
// False when not even that much memory can be had: the run cannot start.
bool KeepMemoryReserve();

}  // namespace app
