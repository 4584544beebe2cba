#pragma once

#include <string>
#include <string_view>

namespace app {

struct Run;
class RunEndingServices;

// The page's base name from the command tail: blanks at its start skipped,
// the rest up to a CR or NUL, a to z made upper case.
std::string TakeArgument(std::string_view commandTail);

// What a run is asked to do. The usage screen when the tail names no page
// or is exactly "--help", "-h" or "/?"; the title line when it is exactly
// "--version". The tail is read as for the argument but with its case
// kept, so that any other spelling stays a page's name.
enum class Request { UpdatePage, ShowUsage, ShowVersion };
Request TakeRequest(std::string_view commandTail);

// One run, from the trap's installation to its end. Never returns normally:
// it ends through EndRun or with a raised error.
[[noreturn]] void RunProgram(Run& run, RunEndingServices& ending, std::string_view commandTail);

}  // namespace app
