#pragma once

// The program's lines on standard error: a failure's line with its reason,
// a warning's line, and how every line of the program is written there.

#include <string>
#include <string_view>

#include "support/errors/raise.h"
#include "support/errors/reasons.h"

namespace app {

// The program's name at the start of each of its lines on standard error.
inline constexpr const char* kProgramName = "tallyup";

// A reason's text (support/errors/reasons.h) with what `detail` knows filled
// in; `number` gives the error's own message where the host gave no reason.
std::string FilledReason(std::string_view text, int number, const errors::FailureDetail& detail);

// The line that standard error gets for a failure:
//   tallyup: error 53 at step 71: INDEX.HTM (/srv/www/index.htm): No such file or directory
// the error and step numbers, then the reason that the table gives the
// failure.
std::string FailureLine(int number, unsigned step, const errors::FailureDetail& detail);

// A warning's line: "tallyup: warning: " and its text filled in.
std::string WarningLine(errors::Warning warning, const errors::FailureDetail& detail);

// A verdict's line: "tallyup: " and its text filled in.
std::string VerdictLine(errors::Verdict verdict, const errors::FailureDetail& detail);

// How much a line weighs for a reader of the system's log.
enum class Severity { kError, kWarning };

// A line as standard error gets it: every control byte in it escaped
// (lean::EscapeControlBytes), the priority that sd-daemon(3) gives its
// severity in front ("<3>" for an error, "<4>" for a warning) when standard
// error is the journal, and a LF behind.
std::string StandardErrorText(Severity severity, std::string_view line, bool toJournal);

// Writes the line so; a standard error that is gone is not noticed.
void WriteStandardErrorLine(Severity severity, std::string_view line);

// The priority prefix of a line of `severity` on this run's standard
// error: empty unless it is the journal. Takes no memory.
std::string_view JournalPrefix(Severity severity);

}  // namespace app
