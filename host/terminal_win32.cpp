#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "host/child_programs.h"
#include "host/clock.h"
#include "host/console_win32.h"
#include "host/files.h"
#include "host/terminal.h"

namespace host {
namespace {

// What the program changed of the console, to be given back; the console's
// control handler reads it from a thread of its own.
struct TakenConsole {
  HANDLE output = nullptr;
  DWORD outputMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
  bool byApi = false;  // the console takes no VT sequences
};

TakenConsole g_taken;
std::unique_ptr<ConsoleApiScreen> g_apiScreen;
volatile LONG g_consoleHeld = 0;
volatile LONG g_row = 1;
volatile LONG g_column = 1;

// The console's output code page before the run's UTF-8.
UINT g_savedCodePage = 0;
volatile LONG g_codePageTaken = 0;

HANDLE g_keyboard = nullptr;
DWORD g_savedKeyboardMode = 0;
volatile LONG g_keyboardChanged = 0;

HANDLE StreamHandle(host::StandardStream stream) {
  switch (stream) {
    case kStandardInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case kStandardOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case kStandardError:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return nullptr;
  }
}

void WriteRaw(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

// The console's modes as they were, and, through the console API where the
// console takes no VT sequences, the reset that the sequences would make:
// attributes, autowrap, the cursor shown below the last printed row.
void GiveConsoleBack() {
  if (InterlockedExchange(&g_keyboardChanged, 0)) SetConsoleMode(g_keyboard, g_savedKeyboardMode);
  if (!InterlockedExchange(&g_consoleHeld, 0)) return;
  const LONG row = g_row;
  const bool rowInProgress = g_column > 1;
  if (!g_taken.byApi) {
    char sequence[64];
    const int n = std::snprintf(sequence, sizeof sequence, "%s\x1b[%ld;1H%s%s", kTerminalReset,
                                static_cast<long>(row), rowInProgress ? "\r\n" : "", kCursorShown);
    if (n > 0) WriteRaw(g_taken.output, std::string_view(sequence, static_cast<std::size_t>(n)));
  } else {
    SetConsoleTextAttribute(g_taken.output, g_taken.attributes);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(g_taken.output, &info)) {
      SHORT y = static_cast<SHORT>(info.srWindow.Top + row - 1);
      if (rowInProgress && y < info.dwSize.Y - 1) ++y;
      SetConsoleCursorPosition(g_taken.output, COORD{info.srWindow.Left, y});
    }
    SetConsoleCursorInfo(g_taken.output, &g_taken.cursor);
  }
  SetConsoleMode(g_taken.output, g_taken.outputMode);
}

void GiveCodePageBack() {
  if (InterlockedExchange(&g_codePageTaken, 0)) SetConsoleOutputCP(g_savedCodePage);
}

BOOL WINAPI GiveCodePageBackOnEvent(DWORD) {
  GiveCodePageBack();
  return FALSE;
}

// The signal report; the console's control handler reads it from a thread
// of its own.
SRWLOCK g_reportLock = SRWLOCK_INIT;
std::string g_reportLines;
std::string g_reportInterrupted;
volatile LONG g_step = 0;
volatile LONG g_handlerInstalled = 0;

const char* EventName(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "Ctrl+C";
    case CTRL_BREAK_EVENT:
      return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
      return "the console's closing";
    default:
      return "a console event";
  }
}

void WriteSignalReport(DWORD event) {
  try {
    AcquireSRWLockShared(&g_reportLock);
    std::string report = g_reportLines;
    std::string interrupted = g_reportInterrupted;
    ReleaseSRWLockShared(&g_reportLock);
    if (!interrupted.empty()) {
      for (const auto& [name, value] :
           {std::pair<std::string, std::string>{"{signal}", EventName(event)},
            {"{step}", std::to_string(g_step)}}) {
        for (auto at = interrupted.find(name); at != std::string::npos;
             at = interrupted.find(name, at + value.size())) {
          interrupted.replace(at, name.size(), value);
        }
      }
      report += interrupted + "\n";
    }
    WriteRaw(GetStdHandle(STD_ERROR_HANDLE), report);
  } catch (...) {
    // No memory for the report: the process ends without it.
  }
}

// Ctrl+C, Ctrl+Break and closing the window: the console is given back,
// the report written, and the process ends as it would have.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  EndChildNow();
  RemoveRunFiles();
  GiveConsoleBack();
  WriteSignalReport(event);
  return FALSE;
}

// Takes the console for drawing: VT sequences where it takes them, the
// console API where it does not.
void TakeConsole() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleMode(output, &mode) || !GetConsoleScreenBufferInfo(output, &info)) return;
  g_taken.output = output;
  g_taken.outputMode = mode;
  g_taken.attributes = info.wAttributes;
  GetConsoleCursorInfo(output, &g_taken.cursor);
  const DWORD vt = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  g_taken.byApi = !SetConsoleMode(output, vt);
  if (g_taken.byApi) g_apiScreen = std::make_unique<ConsoleApiScreen>(output);
  InterlockedExchange(&g_consoleHeld, 1);
}

}  // namespace

bool IsTerminal(host::StandardStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(StreamHandle(stream), &mode) != 0;
}

std::optional<Geometry> TerminalGeometry(host::StandardStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(StreamHandle(stream), &info)) return std::nullopt;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return std::nullopt;
  return Geometry{rows, columns};
}

// A console screen buffer can always address the cursor, through VT
// sequences or the console API; the environment says nothing about it.
bool TerminalCanAddressCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
}

bool ColoursRefused() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor != nullptr && *noColor != '\0';
}

// The journal is systemd's: Windows has none.
bool StandardErrorIsJournal() { return false; }

void WriteIgnoringFailures(host::StandardStream stream, std::string_view bytes) {
  if (stream == kStandardOutput && g_apiScreen && g_consoleHeld) {
    g_apiScreen->Write(bytes);
    return;
  }
  WriteRaw(StreamHandle(stream), bytes);
}

// A closed pipe is a failed write, and there is no file size signal.
void IgnoreFailureSignals() {}

void ReportOnEndingSignals() {
  if (InterlockedExchange(&g_handlerInstalled, 1) == 0) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void SetSignalReport(std::string_view lines, std::string_view interrupted) {
  try {
    std::string newLines(lines);
    std::string newInterrupted(interrupted);
    AcquireSRWLockExclusive(&g_reportLock);
    g_reportLines.swap(newLines);
    g_reportInterrupted.swap(newInterrupted);
    ReleaseSRWLockExclusive(&g_reportLock);
  } catch (const std::bad_alloc&) {
  }
}

void AddToSignalReport(std::string_view lines) {
  AcquireSRWLockExclusive(&g_reportLock);
  try {
    g_reportLines.append(lines);
  } catch (const std::bad_alloc&) {
  }
  ReleaseSRWLockExclusive(&g_reportLock);
}

void RecordStep(unsigned step) { InterlockedExchange(&g_step, static_cast<LONG>(step)); }

void GiveTerminalBackOnSignals() {
  TakeConsole();
  ReportOnEndingSignals();
}

// Windows does not stop a console program from the keyboard.
bool TerminalNeedsRetaking() { return false; }

void RecordOutputPosition(int row, int column) {
  InterlockedExchange(&g_row, row);
  InterlockedExchange(&g_column, column);
}

// The console has written its own reset: its modes go back as they were.
void TerminalGivenBack() {
  if (InterlockedExchange(&g_consoleHeld, 0)) SetConsoleMode(g_taken.output, g_taken.outputMode);
}

void GiveTerminalBackNow() { GiveConsoleBack(); }

void FlushKeysAndWaitForOne() {
  SleepMilliseconds(250);
  const HANDLE keyboard = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(keyboard, &mode)) return;
  g_keyboard = keyboard;
  g_savedKeyboardMode = mode;
  InterlockedExchange(&g_keyboardChanged, 1);
  // Ctrl+C still ends the wait.
  SetConsoleMode(keyboard, mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  FlushConsoleInputBuffer(keyboard);
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(keyboard, &record, 1, &n)) break;
    if (n == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      // A shift, control or lock key alone is no key typed.
      if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU && key != VK_CAPITAL &&
          key != VK_NUMLOCK && key != VK_SCROLL && key != VK_LWIN && key != VK_RWIN) {
        break;
      }
    }
  }
  if (InterlockedExchange(&g_keyboardChanged, 0)) SetConsoleMode(keyboard, mode);
}

// Without a console the code page is 0, and nothing is changed.
ConsoleCodePage::ConsoleCodePage() {
  const UINT codePage = GetConsoleOutputCP();
  if (codePage == 0 || codePage == CP_UTF8) return;
  g_savedCodePage = codePage;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  InterlockedExchange(&g_codePageTaken, 1);
  SetConsoleCtrlHandler(GiveCodePageBackOnEvent, TRUE);
}

ConsoleCodePage::~ConsoleCodePage() {
  if (!g_codePageTaken) return;
  GiveCodePageBack();
  SetConsoleCtrlHandler(GiveCodePageBackOnEvent, FALSE);
}

}  // namespace host
