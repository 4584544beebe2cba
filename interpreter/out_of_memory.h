#pragma once

// What both builds of the interpreter do when memory runs out: without
// exceptions there is nothing to unwind, so the command cannot go on, and
// the interpreter says so and ends.

namespace tallycmd {

// "Insufficient memory" on the screen, then the end, with status 1.
[[noreturn]] void EndForWantOfMemory();

}  // namespace tallycmd
