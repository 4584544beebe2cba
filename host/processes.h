#pragma once

// The process itself: the command line it was started with, its
// environment, where its executable stands, and its end.

#include "host/errors.h"
#include "support/lean/text.h"

namespace host {

// The command line a program was started with, as the host hands it over.

// Windows hands a program its command line as one text, the way DOS does:
// true, and that text after the program's own name and the blanks that
// follow it, as typed. POSIX hands over the arguments alone: false, and
// the arguments are the command line.
bool CommandLineAsTyped(lean::Text& text);

// The value of the first entry of the environment that begins with exactly
// `prefix` (such as "COMSPEC="), up to the entry's end; false when there is
// none.
bool EnvironmentValue(lean::View prefix, lean::Text& value);

// The directory that holds the running executable, as the host tells it;
// the host's error when it cannot tell.
HostError ExecutableDirectory(lean::Text& directory);

// The host path of the program `name` installed beside the running
// executable (on Windows, `name` with ".exe"); the host's error when it
// cannot tell where that is.
HostError ProgramBeside(lean::View name, lean::Text& path);

// Whether the host finds a program that a person names whatever its case,
// and reads its own forms of a path (drives, network paths) itself, so that
// the name is started as written: Windows does; on POSIX each component of
// the name is to be found as DOS finds names.
bool FindsProgramNames();

// Ending the process at once: no destructor runs and nothing buffered is
// written, for a program that cannot go on (its memory ran out).

[[noreturn]] void EndProcessNow(int status);

}  // namespace host
