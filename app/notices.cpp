#include "app/notices.h"

#include <new>

#include "support/dos/terminal.h"

namespace app {

void Notices::Add(Severity severity, std::string_view line) noexcept {
  if (severity == Severity::kWarning) ++warnings_;
  try {
    lines_.push_back(Notice{severity, std::string(line)});
    // Written too if a signal ends the run before its end tells them.
    dos::AddToSignalReport(StandardErrorText(severity, line, dos::StandardErrorIsJournal()));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace app
