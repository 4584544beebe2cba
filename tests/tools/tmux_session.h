#pragma once

// A real terminal for screen tests: a detached tmux server of its own, one
// pane of the given size, running a shell command.

#include <chrono>
#include <string>
#include <vector>

namespace test_tools {

class TmuxSession {
 public:
  // `command` runs under /bin/sh in `cwd`. It starts only when Go() is
  // called, so that the raw output can be recorded from its first byte.
  // Afterwards the pane stays open, untouched, until the session ends.
  TmuxSession(const std::string& command, const std::string& cwd, int width = 80, int height = 25,
              const std::vector<std::string>& env = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts the command; its raw output is kept for RawOutput().
  void Go();

  // The pane's rows, without escapes (trailing blanks dropped), or with the
  // SGR escapes tmux shows for each cell's attributes.
  std::vector<std::string> Rows();
  std::vector<std::string> RowsWithEscapes();

  // A tmux format evaluated in the pane, such as "#{cursor_x}".
  std::string Display(const std::string& format);

  // Waits until some row contains `text`; false after the timeout.
  bool WaitFor(const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits until the command has ended; the pane stays as it left it.
  bool WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // The command's exit status, once it has ended.
  std::string ExitStatus();

  void SendKeys(const std::string& keys);
  // Types `text` as it stands, then Enter.
  void TypeLine(const std::string& text);
  std::string RawOutput();

 private:
  std::string Tmux(const std::string& arguments);
  std::string socket_;
  std::string directory_;
  std::string rawPath_;
  std::string goPath_;
  std::string statusPath_;
};

// The rows from `first` on as the text they show, for a line that may be
// wider than the pane and go on in the next row: every row but the last is
// taken at the pane's `width`, with the blanks at its end that Rows() drops
// (one may stand just where the line wraps), and the blanks at the very end
// dropped.
std::string JoinedRows(const std::vector<std::string>& rows, std::size_t first, std::size_t width);

}  // namespace test_tools
