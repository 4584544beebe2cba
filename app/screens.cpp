#include "app/screens.h"

#include <algorithm>

#include "app/error_screen.h"
#include "app/failure_line.h"
#include "app/notices.h"
#include "app/run.h"
#include "app/texts.h"
#include "support/console/colours.h"

namespace app {
namespace {

constexpr std::string_view kUsageAdvice =
    "This would add a file list to the INDEX.HTM file. DO NOT ADD THE '.HTM'!";
constexpr std::string_view kUsageMarkers =
    "Also make sure your web page contains the <!--#LIST --> and <!--#ENDLIST -->";
constexpr std::string_view kOptions =
    "Options : --help, -h or /? this screen; --version the version; -- ends them";
constexpr std::string_view kManual =
    "Manual : man tallyup, with every error number and what to do about it";
constexpr std::string_view kVersion = "tallyup 1.1";

// The title line in its colour: the colour at `colourStep`, the line at
// `lineStep`.
void ShowTitleLine(Run& run, errors::StepNumber colourStep, errors::StepNumber lineStep) {
  run.Step(colourStep);
  run.console.SetColor(console::kRed, console::kBlack);
  run.Step(lineStep);
  run.console.PrintText(TitleLine(run.settings), true);
}

}  // namespace

std::string TitleLine(const InstallationSettings& settings) {
  return JoinTexts({"PAGE*TALLY*KIT version 1.1", " ", settings.publisherNotice});
}

void ShowUsageScreen(Run& run) {
  auto& console = run.console;
  // The usage screen's first line.
  ShowTitleLine(run, 3, 4);
  run.Step(5);
  console.SetColor(console::kDarkGrey, console::kBlack);
  run.Step(6);
  console.PrintText(std::string(55, '-'), true);
  run.Step(7);
  console.SetColor(console::kLightRed, console::kBlack);
  run.Step(8);
  console.PrintText("SYNTAX : TALLYUP [HTML_NAME]", true);
  run.Step(9);
  console.SetColor(console::kWhite, console::kBlack);
  run.Step(10);
  console.PrintText("Example : TALLYUP INDEX", true);
  run.Step(11);
  console.SetColor(console::kLightGrey, console::kBlack);
  run.Step(12);
  console.PrintText(kUsageAdvice, true);
  run.Step(13);
  console.SetColor(console::kLightBlue, console::kBlack);
  run.Step(14);
  console.PrintText(kUsageMarkers, true);
}

void ShowOptions(Run& run) {
  run.console.SetColor(console::kLightGrey, console::kBlack);
  run.console.PrintText(kOptions, true);
  run.console.PrintText(kManual, true);
}

void ShowVersion(Run& run) {
  run.console.PrintText(kVersion, true);
  ShowTitleLine(run, 3, 4);
}

void TellUsageMistake(Run& run, std::string_view given) {
  const std::string program = kProgramName;
  run.notices.Add(Severity::kError, program + ": unknown option '" + std::string(given) + "'");
  run.notices.Add(Severity::kError, "Usage: " + program + " [--] NAME | --help | --version");
  run.notices.Add(Severity::kError,
                  "Try '" + program + " --help' or 'man " + program + "' for more.");
}

void ShowTitle(Run& run) {
  run.Step(24);
  run.console.ClearScreen();
  ShowTitleLine(run, 25, 26);
}

void ShowHeading(Run& run, errors::StepNumber colourStep, errors::StepNumber textStep,
                 std::string_view text, bool lineEnd) {
  run.Step(colourStep);
  run.console.SetColor(console::kLightBlue, console::kBlack);
  run.Step(textStep);
  run.console.PrintText(text, lineEnd);
}

void ShowDot(Run& run, errors::StepNumber step, bool lineEnd) {
  run.Step(step);
  run.console.PrintText(".", lineEnd);
}

void ShowClosingMessage(Run& run) {
  ShowDot(run, 113, true);
  run.Step(114);
  run.console.SetColor(console::Blinking(console::kRed), console::kBlack);
  run.Step(115);
  run.console.PrintText("FINISHED!", true);
}

console::Console::ScreenNeeds ScreensNeed(const InstallationSettings& settings) {
  const std::size_t widths[] = {TitleLine(settings).size(),
                                kUsageAdvice.size(),
                                kUsageMarkers.size(),
                                kOptions.size(),
                                kManual.size(),
                                ErrorScreenWidth(settings),
                                kWaitingLine.size()};
  std::size_t widest = 0;
  for (const std::size_t width : widths) widest = std::max(widest, width);
  return {kErrorScreenRows, static_cast<int>(widest)};
}

}  // namespace app
