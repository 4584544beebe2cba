#include "tests/tools/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/tools/test_tools.h"

namespace test_tools {
namespace {

std::string Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen " + command);
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& cwd, int width, int height,
                         const std::vector<std::string>& env) {
  static std::atomic<int> counter{0};
  socket_ = "tallyup-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  char pattern[] = "/tmp/tallyup-tmux-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  directory_ = pattern;
  rawPath_ = directory_ + "/raw";
  goPath_ = directory_ + "/go";
  statusPath_ = directory_ + "/status";
  std::string exports;
  for (const auto& e : env) exports += "export " + ShellQuote(e) + "; ";
  const std::string script = "cd " + ShellQuote(cwd) + " && while [ ! -e " + ShellQuote(goPath_) +
                             " ]; do sleep 0.02; done; " + exports + command + "\necho $? > " +
                             ShellQuote(statusPath_) + "; exec sleep 3600";
  Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
       " " + ShellQuote("sh -c " + ShellQuote(script)));
  Tmux("set-option -g status off");
  Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::Tmux(const std::string& arguments) {
  return Capture("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::Go() {
  Tmux("pipe-pane -o " + ShellQuote("cat >> " + ShellQuote(rawPath_)));
  // pipe-pane starts its command asynchronously; give it a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  WriteFile(goPath_, "");
}

std::vector<std::string> TmuxSession::Rows() {
  auto rows = Lines(Tmux("capture-pane -p"), "\n");
  for (auto& row : rows) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
  }
  return rows;
}

std::vector<std::string> TmuxSession::RowsWithEscapes() {
  return Lines(Tmux("capture-pane -p -e -N"), "\n");
}

std::string TmuxSession::Display(const std::string& format) {
  auto text = Tmux("display-message -p " + ShellQuote(format));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& row : Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

bool TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Exists(statusPath_)) {
      // Let pipe-pane copy what the command wrote last.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

std::string TmuxSession::ExitStatus() {
  if (!Exists(statusPath_)) return "";
  std::string status = ReadFile(statusPath_);
  while (!status.empty() && status.back() == '\n') status.pop_back();
  return status;
}

void TmuxSession::SendKeys(const std::string& keys) { Tmux("send-keys " + keys); }

void TmuxSession::TypeLine(const std::string& text) {
  Tmux("send-keys -l " + ShellQuote(text));
  Tmux("send-keys Enter");
}

std::string TmuxSession::RawOutput() { return Exists(rawPath_) ? ReadFile(rawPath_) : ""; }

std::string JoinedRows(const std::vector<std::string>& rows, std::size_t first, std::size_t width) {
  std::string text;
  for (std::size_t i = first; i < rows.size(); ++i) {
    text += rows[i];
    if (i + 1 < rows.size() && rows[i].size() < width) text.append(width - rows[i].size(), ' ');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace test_tools
