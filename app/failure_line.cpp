#include "app/failure_line.h"

#include "dos/failures.h"
#include "dos/names.h"
#include "host/errors.h"
#include "host/names.h"
#include "host/terminal.h"
#include "support/errors/error_numbers.h"
#include "support/lean/text.h"

namespace app {
namespace {

// The working directory as a person names it; its name is only shown, never
// used.
std::string ShownWorkingDirectory() {
  host::Components components;
  if (host::ReadCurrentDirectory(host::CurrentDrive(), components).failed()) return ".";
  std::string name;
  for (const lean::Text& component : components) {
    name += '/';
    name.append(component.data(), component.size());
  }
  return name.empty() ? "/" : name;
}

// A host path as a person reads it in a message: a path relative to the
// working directory gets the directory's path in front. For showing only:
// nothing is ever opened by it.
std::string ShownHostPath(std::string_view hostPath) {
  if (hostPath.empty() || !dos::IsRelativeLongPath(hostPath)) return std::string(hostPath);
  lean::Text directory;
  if (host::ReadCurrentDirectory(directory).failed()) return std::string(hostPath);
  return host::JoinHostPath(directory, hostPath);
}

std::string FilledName(std::string_view name, int number, const errors::FailureDetail& detail) {
  if (name == "file") {
    if (detail.dosName.empty()) return {};
    if (detail.hostPath.empty()) return detail.dosName;
    return detail.dosName + " (" + ShownHostPath(detail.hostPath) + ")";
  }
  if (name == "host") {
    return std::string(detail.hostError.failed()
                           ? std::string_view(host::HostErrorText(detail.hostError))
                           : errors::ErrorMessage(number));
  }
  if (name == "dir") return ShownWorkingDirectory();
  if (name == "record") return detail.record;
  if (name == "path") return detail.path;
  if (name == "why") return detail.why;
  if (name == "said") return detail.said.empty() ? "" : " (it said: " + detail.said + ")";
  return {};
}

// sd-daemon(3)'s priorities: LOG_ERR and LOG_WARNING.
std::string_view PriorityOf(Severity severity) {
  return severity == Severity::kError ? "<3>" : "<4>";
}

}  // namespace

std::string FilledReason(std::string_view text, int number, const errors::FailureDetail& detail) {
  constexpr std::string_view kSeparator = ": ";
  std::string reason;
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
      reason += text;
      break;
    }
    reason += text.substr(0, open);
    const std::string value = FilledName(text.substr(open + 1, close - open - 1), number, detail);
    reason += value;
    text.remove_prefix(close + 1);
    if (value.empty() && text.starts_with(kSeparator)) text.remove_prefix(kSeparator.size());
  }
  return reason;
}

std::string FailureLine(int number, unsigned step, const errors::FailureDetail& detail) {
  const std::string_view text =
      errors::ReasonText(number, static_cast<std::uint16_t>(step), detail.cause);
  return std::string(kProgramName) + ": error " + std::to_string(number) + " at step " +
         std::to_string(step) + ": " + FilledReason(text, number, detail);
}

std::string WarningLine(errors::Warning warning, const errors::FailureDetail& detail) {
  return std::string(kProgramName) +
         ": warning: " + FilledReason(errors::WarningText(warning), 0, detail);
}

std::string VerdictLine(errors::Verdict verdict, const errors::FailureDetail& detail) {
  return std::string(kProgramName) + ": " + FilledReason(errors::VerdictText(verdict), 0, detail);
}

std::string_view JournalPrefix(Severity severity) {
  return host::StandardErrorIsJournal() ? PriorityOf(severity) : std::string_view();
}

std::string StandardErrorText(Severity severity, std::string_view line, bool toJournal) {
  std::string text;
  if (toJournal) text = PriorityOf(severity);
  text += std::string(lean::EscapeControlBytes(line));
  text += '\n';
  return text;
}

void WriteStandardErrorLine(Severity severity, std::string_view line) {
  host::WriteIgnoringFailures(host::kStandardError,
                              StandardErrorText(severity, line, host::StandardErrorIsJournal()));
}

}  // namespace app
