#include "app/notices.h"

#include <new>

#include "host/terminal.h"

namespace app {

void Notices::Add(Severity severity, std::string_view line) noexcept {
  if (severity == Severity::kWarning) ++warnings_;
  try {
    lines_.push_back(Notice{severity, std::string(line)});
    // Written too if a signal ends the run before its end tells them.
    host::AddToSignalReport(StandardErrorText(severity, line, host::StandardErrorIsJournal()));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace app
