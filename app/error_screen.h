#pragma once

namespace app {

struct Run;

// Where every trapped failure of a run goes: the error and step numbers,
// where to find help, a pause of about twenty seconds with a bell each
// second, and the end of the run. Never returns.
[[noreturn]] void ShowErrorScreen(Run& run, class RunEndingServices& ending);

}  // namespace app
