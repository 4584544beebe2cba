#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/child_programs.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/posix.h"
#include "host/terminal.h"

namespace host {
namespace {

int DescriptorOf(host::StandardStream stream) {
  return host::DescriptorOf(host::StandardHandle(stream));
}

// The signal path takes no time to look the numbers up.
constexpr int kKeyboard = STDIN_FILENO;
constexpr int kScreen = STDOUT_FILENO;

volatile sig_atomic_t g_terminalHeld = 0;
volatile sig_atomic_t g_row = 1;
volatile sig_atomic_t g_column = 1;
volatile sig_atomic_t g_retake = 0;

// The keyboard's settings while the fatal report waits for a key.
termios g_savedTermios;
volatile sig_atomic_t g_termiosChanged = 0;

// Async-signal-safe decimal digits.
char* AppendNumber(char* out, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* AppendText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

void WriteGiveBack() {
  if (g_termiosChanged) tcsetattr(kKeyboard, TCSANOW, &g_savedTermios);
  if (g_terminalHeld) {
    char sequence[96];
    char* out = sequence;
    out = AppendText(out, kTerminalReset);
    out = AppendText(out, "\x1b[");
    out = AppendNumber(out, g_row);
    out = AppendText(out, ";1H");
    // Below the last printed row: the row in progress has output on it.
    if (g_column > 1) out = AppendText(out, "\r\n");
    out = AppendText(out, kCursorShown);
    ssize_t ignored = write(kScreen, sequence, static_cast<size_t>(out - sequence));
    (void)ignored;
  }
}

// The signal report, swapped whole while the signals that read it wait.
struct SignalReport {
  char* lines = nullptr;
  size_t linesSize = 0;
  size_t linesRoom = 0;
  char* interrupted = nullptr;
  size_t interruptedSize = 0;
};
SignalReport g_report;
volatile sig_atomic_t g_step = 0;

// Holds the signals that read the report back while it changes.
class ReportChange {
 public:
  ReportChange() {
    sigset_t wait;
    sigemptyset(&wait);
    for (const int s : kEndingSignals) sigaddset(&wait, s);
    sigprocmask(SIG_BLOCK, &wait, &saved_);
  }
  ~ReportChange() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  ReportChange(const ReportChange&) = delete;
  ReportChange& operator=(const ReportChange&) = delete;

 private:
  sigset_t saved_;
};

// Room for `size` bytes of lines, the ones held kept; false without memory.
bool MakeLinesRoom(size_t size) {
  if (size <= g_report.linesRoom) return true;
  const size_t room = size < 2 * g_report.linesRoom ? 2 * g_report.linesRoom : size;
  char* grown = static_cast<char*>(std::realloc(g_report.lines, room));
  if (grown == nullptr) return false;
  g_report.lines = grown;
  g_report.linesRoom = room;
  return true;
}

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

void WriteAll(int handle, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(handle, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// The report on standard error, its interrupted line filled in piece by
// piece.
void WriteSignalReport(int signalNumber) {
  const int screen = STDERR_FILENO;
  WriteAll(screen, g_report.lines, g_report.linesSize);
  if (g_report.interruptedSize == 0) return;
  const char* text = g_report.interrupted;
  const char* end = text + g_report.interruptedSize;
  constexpr char kSignal[] = "{signal}";
  constexpr char kStep[] = "{step}";
  const char* piece = text;
  for (const char* at = text; at < end;) {
    const size_t left = static_cast<size_t>(end - at);
    const char* value = nullptr;
    size_t skip = 0;
    char digits[12];
    if (left >= sizeof kSignal - 1 && std::memcmp(at, kSignal, sizeof kSignal - 1) == 0) {
      value = SignalName(signalNumber);
      skip = sizeof kSignal - 1;
    } else if (left >= sizeof kStep - 1 && std::memcmp(at, kStep, sizeof kStep - 1) == 0) {
      *AppendNumber(digits, g_step) = '\0';
      value = digits;
      skip = sizeof kStep - 1;
    }
    if (value == nullptr) {
      ++at;
      continue;
    }
    WriteAll(screen, piece, static_cast<size_t>(at - piece));
    WriteAll(screen, value, std::strlen(value));
    at += skip;
    piece = at;
  }
  WriteAll(screen, piece, static_cast<size_t>(end - piece));
  WriteAll(screen, "\n", 1);
}

void EndFromSignal(int signalNumber) {
  // The run's command first, so that nothing makes the run's files again
  // once they are removed.
  EndChildNow();
  RemoveRunFiles();
  WriteGiveBack();
  WriteSignalReport(signalNumber);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void InstallHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, kSuspendSignal);
  sigaction(signalNumber, &action, nullptr);
}

void SuspendFromSignal(int signalNumber) {
  const int savedErrno = errno;
  const bool held = g_terminalHeld;
  WriteGiveBack();
  // Stop as the signal would have stopped the process, then go on here.
  signal(signalNumber, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signalNumber);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(signalNumber);
  InstallHandler(signalNumber, SuspendFromSignal);
  if (held) g_retake = 1;
  errno = savedErrno;
}

}  // namespace

bool IsTerminal(host::StandardStream stream) { return isatty(DescriptorOf(stream)) == 1; }

std::optional<Geometry> TerminalGeometry(host::StandardStream stream) {
  winsize size{};
  if (ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return Geometry{size.ws_row, size.ws_col};
}

bool TerminalCanAddressCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool ColoursRefused() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor != nullptr && *noColor != '\0';
}

// JOURNAL_STREAM is "DEVICE:INODE", both decimal, as systemd sets it for a
// service whose standard output or error is connected to the journal.
bool StandardErrorIsJournal() {
  static const bool journal = [] {
    const char* value = std::getenv("JOURNAL_STREAM");
    if (value == nullptr) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long device = std::strtoull(value, &end, 10);
    if (errno != 0 || end == value || *end != ':') return false;
    const char* inodeText = end + 1;
    const unsigned long long inode = std::strtoull(inodeText, &end, 10);
    if (errno != 0 || end == inodeText || *end != '\0') return false;
    struct stat status {};
    if (fstat(DescriptorOf(kStandardError), &status) != 0) return false;
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
  }();
  return journal;
}

void WriteIgnoringFailures(host::StandardStream stream, std::string_view bytes) {
  host::WriteEveryByte(host::StandardHandle(stream), bytes.data(), bytes.size());
}

void IgnoreFailureSignals() {
  signal(SIGPIPE, SIG_IGN);
  host::TakeFileSizeLimitAsFullDisk();
}

void ReportOnEndingSignals() {
  for (const int s : kEndingSignals) InstallHandler(s, EndFromSignal);
}

void SetSignalReport(std::string_view lines, std::string_view interrupted) {
  char* text = nullptr;
  if (!interrupted.empty()) {
    text = static_cast<char*>(std::malloc(interrupted.size()));
    if (text == nullptr) return;
    std::memcpy(text, interrupted.data(), interrupted.size());
  }
  ReportChange change;
  if (!MakeLinesRoom(lines.size())) {
    std::free(text);
    return;
  }
  if (!lines.empty()) std::memcpy(g_report.lines, lines.data(), lines.size());
  g_report.linesSize = lines.size();
  std::free(g_report.interrupted);
  g_report.interrupted = text;
  g_report.interruptedSize = interrupted.size();
}

void AddToSignalReport(std::string_view lines) {
  ReportChange change;
  if (!MakeLinesRoom(g_report.linesSize + lines.size())) return;
  if (!lines.empty()) std::memcpy(g_report.lines + g_report.linesSize, lines.data(), lines.size());
  g_report.linesSize += lines.size();
}

void RecordStep(unsigned step) { g_step = static_cast<sig_atomic_t>(step); }

void GiveTerminalBackOnSignals() {
  g_terminalHeld = 1;
  ReportOnEndingSignals();
  InstallHandler(kSuspendSignal, SuspendFromSignal);
}

bool TerminalNeedsRetaking() {
  if (!g_retake) return false;
  g_retake = 0;
  return true;
}

void RecordOutputPosition(int row, int column) {
  g_row = row;
  g_column = column;
}

void TerminalGivenBack() { g_terminalHeld = 0; }

void GiveTerminalBackNow() {
  WriteGiveBack();
  g_terminalHeld = 0;
}

void FlushKeysAndWaitForOne() {
  SleepMilliseconds(250);
  if (!IsTerminal(kStandardInput) || tcgetattr(kKeyboard, &g_savedTermios) != 0) return;
  termios raw = g_savedTermios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_termiosChanged = 1;
  tcsetattr(kKeyboard, TCSANOW, &raw);
  tcflush(kKeyboard, TCIFLUSH);
  char key;
  while (read(kKeyboard, &key, 1) < 0 && errno == EINTR) {
    // Ctrl-Z gave the keyboard back in line mode; after fg it is taken
    // again, and the key is still awaited unechoed.
    g_termiosChanged = 1;
    tcsetattr(kKeyboard, TCSANOW, &raw);
  }
  tcsetattr(kKeyboard, TCSANOW, &g_savedTermios);
  g_termiosChanged = 0;
}

ConsoleCodePage::ConsoleCodePage() = default;
ConsoleCodePage::~ConsoleCodePage() = default;

}  // namespace host
