#include "app/run_trap.h"

#include <new>
#include <utility>

#include "app/error_screen.h"
#include "app/run.h"
#include "app/run_ending.h"

namespace app {
namespace {

// A numbered error goes to the error screen once; anything after that, or
// anything unnumbered, ends in the fatal report.
int Fail(Run& run, errors::RaisedError failure) {
  const bool trapped = run.trap.Raise(failure.number, std::move(failure.detail));
  // The failure's line is written however the run ends, a signal in the
  // error screen's pause included.
  PrepareSignalReport(run);
  if (!trapped) return FatalReport(run);
  try {
    return ShowErrorScreen(run);
  } catch (...) {
    errors::RaisedError fatal = RaisedFailure();
    run.trap.Raise(fatal.number, std::move(fatal.detail));
    PrepareSignalReport(run);
  }
  return FatalReport(run);
}

}  // namespace

errors::RaisedError RaisedFailure() {
  try {
    throw;
  } catch (errors::RaisedError& error) {
    return std::move(error);
  } catch (const std::bad_alloc&) {
    return errors::RaisedError(errors::kOutOfStringSpace);
  } catch (...) {
    return errors::RaisedError(errors::kInternalError);
  }
}

int RunUnderTrap(Run& run, int (*body)(Run&)) {
  try {
    return body(run);
  } catch (...) {
    return Fail(run, RaisedFailure());
  }
}

}  // namespace app
