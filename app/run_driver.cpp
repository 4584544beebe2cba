#include "app/run_driver.h"

#include "app/command_line.h"
#include "app/failure_line.h"
#include "app/notices.h"
#include "app/phases/phases.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/run_ending.h"
#include "app/screens.h"
#include "app/texts.h"
#include "support/console/colours.h"

namespace app {

std::string_view TailText(std::string_view commandTail) {
  std::size_t start = 0;
  while (start < commandTail.size() && commandTail[start] == ' ') ++start;
  std::size_t end = commandTail.find_first_of(std::string_view("\r\0", 2), start);
  if (end == std::string_view::npos) end = commandTail.size();
  while (end > start && commandTail[end - 1] == ' ') --end;
  return commandTail.substr(start, end - start);
}

namespace {

constexpr std::string_view kEndOfOptions = "--";

bool EndsOptions(std::string_view text) {
  return text == kEndOfOptions ||
         (text.starts_with(kEndOfOptions) && text[kEndOfOptions.size()] == ' ');
}

// The tail that names the page: after the "--" that ends the options.
std::string_view PageTail(std::string_view commandTail) {
  const std::string_view text = TailText(commandTail);
  return EndsOptions(text) ? text.substr(kEndOfOptions.size()) : commandTail;
}

}  // namespace

std::string TakeArgument(std::string_view commandTail) {
  return UpperCase(TailText(PageTail(commandTail)));
}

Request TakeRequest(std::string_view commandTail) {
  const std::string_view text = TailText(commandTail);
  if (EndsOptions(text)) {
    return TailText(PageTail(commandTail)).empty() ? Request::ShowUsage : Request::UpdatePage;
  }
  if (text.empty()) return Request::ShowUsage;
  if (text == "--help" || text == "-h" || text == "/?") return Request::ShowHelp;
  if (text == "--version") return Request::ShowVersion;
  if (text.starts_with("--")) return Request::UsageMistake;
  return Request::UpdatePage;
}

int RunProgram(Run& run) {
  RunState& state = run.state;
  const std::string_view commandTail = run.commandTail;
  run.trap.EnterUnnumbered(0);
  run.trap.InstallTrap();
  run.trap.EnterUnnumbered(1);
  run.console.ClearScreen();

  run.Step(1);
  state.argument = TakeArgument(commandTail);
  run.Step(2);
  // Help, the version and usage mistakes never come to a run.
  if (TakeRequest(commandTail) != Request::UpdatePage) {
    ShowUsageScreen(run);
    run.Step(15);
    // A cron line that lost its argument does not succeed.
    return EndRun(run, Outcome::kUsage);
  }

  run.Step(17);
  state.listName = JoinTexts({state.argument, ".DAT"});
  run.Step(18);
  state.pageName = JoinTexts({state.argument, ".HTM"});
  run.Step(19);
  state.pageName = UpperCase(state.pageName);

  CheckDirectoryEntered(run);
  CheckRunDirectory(run);
  OpenListFile(run);
  ShowTitle(run);
  TakeWorkingDirectory(run);

  ShowHeading(run, 48, 49, "** Gathering Up File Information ", false);
  run.Step(50);
  run.console.SetColor(console::kDarkGrey, console::kBlack);

  CountDirectories(run);
  CloseListFile(run);
  // --strict: a warning fails the run here, before the page is opened, so
  // that nothing is published of a run that met one.
  if (run.options.strict && run.notices.Warnings() > 0) {
    errors::FailureDetail detail;
    detail.dosName = state.pageName;
    const int warnings = run.notices.Warnings();
    detail.why = std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    run.notices.Add(Severity::kError, VerdictLine(errors::Verdict::kStrict, detail));
    return EndRun(run, Outcome::kWarned);
  }
  RewritePage(run);
  ShowClosingMessage(run);
  const Outcome outcome = ReplacePage(run);

  run.Step(999);
  return EndRun(run, outcome);
}

}  // namespace app
