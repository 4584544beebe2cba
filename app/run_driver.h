#pragma once

#include <string>
#include <string_view>

namespace app {

struct Run;

// The tail's text: blanks at its start skipped, up to the CR or NUL that
// ends it, without the blanks at its end. Callers leave blanks there that
// nobody typed as part of the name (cmd.exe leaves the one before a
// redirection it has taken away), and a name with them is never found.
std::string_view TailText(std::string_view commandTail);

// The page's base name from the command tail: blanks at its start skipped,
// the rest up to a CR or NUL, a to z made upper case. A "--" in front, alone
// or followed by a blank, ends the options and is not part of it.
std::string TakeArgument(std::string_view commandTail);

// What a run is asked to do. The tail is read as for the argument but with
// its case kept. The usage screen when it names no page; the usage screen
// with the options when it is exactly "--help", "-h" or "/?"; the version
// when it is exactly "--version"; a usage mistake when it is any other
// text that starts with "--", except after the "--" that ends the options.
// Everything else stays a page's name.
enum class Request { UpdatePage, ShowUsage, ShowHelp, ShowVersion, UsageMistake };
Request TakeRequest(std::string_view commandTail);

// One run of the command tail, from the trap's installation to its end.
// Gives the exit status of its end (EndRun), unless it fails.
int RunProgram(Run& run);

}  // namespace app
