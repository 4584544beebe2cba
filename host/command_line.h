#pragma once

// The command line a program was started with, as the host hands it over.

#include "support/lean/text.h"

namespace host {

// Windows hands a program its command line as one text, the way DOS does:
// true, and that text after the program's own name and the blanks that
// follow it, as typed. POSIX hands over the arguments alone: false, and
// the arguments are the command line.
bool CommandLineAsTyped(lean::Text& text);

}  // namespace host
