#include "app/run_trap.h"

#include <new>
#include <utility>

#include "app/error_screen.h"
#include "app/run.h"
#include "app/run_ending_services.h"
#include "support/errors/run_ending.h"

namespace app {
namespace {

// A numbered error goes to the error screen once; anything after that, or
// anything unnumbered, ends in the fatal report.
[[noreturn]] void Fail(Run& run, RunEndingServices& ending, errors::RaisedError failure) {
  const bool trapped = run.trap.Raise(failure.number, std::move(failure.detail));
  // The failure's line is written however the run ends, a signal in the
  // error screen's pause included.
  ending.PrepareSignalReport(run.trap);
  if (!trapped) errors::FatalReport(run.trap, ending);
  try {
    ShowErrorScreen(run, ending);
  } catch (const errors::RunEnded&) {
    throw;
  } catch (...) {
    errors::RaisedError fatal = RaisedFailure();
    run.trap.Raise(fatal.number, std::move(fatal.detail));
    ending.PrepareSignalReport(run.trap);
  }
  errors::FatalReport(run.trap, ending);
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

int RunUnderTrap(Run& run, RunEndingServices& ending, const std::function<void()>& body) {
  try {
    try {
      body();
    } catch (const errors::RunEnded&) {
      throw;
    } catch (...) {
      Fail(run, ending, RaisedFailure());
    }
  } catch (const errors::RunEnded& ended) {
    return ended.status;
  }
  return errors::kInternalErrorStatus;
}

}  // namespace app
