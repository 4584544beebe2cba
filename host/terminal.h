#pragma once

// The console's side of the host: what standard output and standard input
// are, the terminal's size, raw writes, the keyboard, and giving the
// terminal back when a signal ends the process.

#include <optional>
#include <string_view>

#include "host/files.h"

namespace host {

inline constexpr host::StandardStream kStandardInput = host::StandardStream::kInput;
inline constexpr host::StandardStream kStandardOutput = host::StandardStream::kOutput;
inline constexpr host::StandardStream kStandardError = host::StandardStream::kError;

bool IsTerminal(host::StandardStream stream);

struct Geometry {
  int rows = 25;
  int columns = 80;
};

// The terminal's size, when it tells one.
std::optional<Geometry> TerminalGeometry(host::StandardStream stream);

// Whether the terminal can address the cursor: TERM is set and not "dumb".
bool TerminalCanAddressCursor();

// NO_COLOR is set: the same screens, without colours.
bool ColoursRefused();

// Standard error is systemd's journal: JOURNAL_STREAM names its device and
// inode. Decided once; takes no memory.
bool StandardErrorIsJournal();

// Writes every byte, retrying interrupted and partial writes. A failed write
// is not noticed: a closed standard output must not stop a run.
void WriteIgnoringFailures(host::StandardStream stream, std::string_view bytes);

// SIGPIPE and SIGXFSZ become failed writes rather than deaths: a closed
// pipe is not noticed, a file size limit is a full disk.
void IgnoreFailureSignals();

// What gives a terminal that takes VT sequences back: attributes reset, the
// full scrolling region, autowrap on (this homes the cursor); then the
// cursor, placed below the last printed row, is shown. The console's end and
// the signal path send the same.
inline constexpr char kTerminalReset[] = "\x1b[0m\x1b[r\x1b[?7h";
inline constexpr char kCursorShown[] = "\x1b[?25h";

// From here on Ctrl-C, a hangup or a termination signal (on Windows the
// console's Ctrl+C, Ctrl+Break and closing) gives the terminal back where a
// console holds it, then writes the signal report on standard error, and
// ends the process as the signal would have.
void ReportOnEndingSignals();

// The signal report: `lines` as they stand (each with its line end), then,
// when `interrupted` is not empty, that line with "{signal}" the signal's
// name and "{step}" the step recorded last, and a line end. Each call
// replaces the report; without memory to hold it, the report stays as it
// was.
void SetSignalReport(std::string_view lines, std::string_view interrupted);
// More lines behind the report's `lines`.
void AddToSignalReport(std::string_view lines);
// The step the run is at, for the signal report.
void RecordStep(unsigned step);

// While a console is on a terminal: an ending signal gives the terminal back
// (attributes reset, full scrolling region, autowrap on, cursor shown below
// the last printed row) before the signal report.
void GiveTerminalBackOnSignals();

// Ctrl-Z gives the terminal back before the process stops; after it goes
// on, this is true once, and the console takes the terminal again.
bool TerminalNeedsRetaking();

// The console's output position, for the signal path.
void RecordOutputPosition(int row, int column);

// The terminal has been given back already: signals need do nothing more.
void TerminalGivenBack();

// Gives the terminal back at once, as a signal would, where a console still
// holds it; takes no memory.
void GiveTerminalBackNow();

// A short pause, then every key typed so far is discarded and one key is
// awaited on standard input without echo.
void FlushKeysAndWaitForOne();

// For as long as it lives, a console of the host's own (Windows') shows the
// program's bytes, and its interpreter's, as UTF-8, whatever code page it
// had: names that are not ASCII show as they are. The code page it had is
// given back at the end, and on Ctrl-C, Ctrl-Break or the console's closing.
// POSIX terminals take the bytes as they come: nothing changes there.
class ConsoleCodePage {
 public:
  ConsoleCodePage();
  ~ConsoleCodePage();
  ConsoleCodePage(const ConsoleCodePage&) = delete;
  ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;
};

}  // namespace host
