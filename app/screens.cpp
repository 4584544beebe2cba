#include "app/screens.h"

#include <algorithm>

#include "app/error_screen.h"
#include "app/run.h"
#include "app/texts.h"
#include "support/console/colours.h"

namespace app {
namespace {

// As long whatever the title's length.
constexpr std::string_view kHyphens = "-------------------------------------------------------";
static_assert(kHyphens.size() == 55);
constexpr std::string_view kSyntax = "SYNTAX : TALLYUP [HTML_NAME]";
constexpr std::string_view kExample = "Example : TALLYUP INDEX";
constexpr std::string_view kUsageAdvice =
    "This would add a file list to the INDEX.HTM file. DO NOT ADD THE '.HTM'!";
constexpr std::string_view kUsageMarkers =
    "Also make sure your web page contains the <!--#LIST --> and <!--#ENDLIST -->";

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
  return JoinTexts({"PAGE*TALLY*KIT version ", kVersion, " ", settings.publisherNotice});
}

void ShowUsageScreen(Run& run) {
  auto& console = run.console;
  // The usage screen's first line.
  ShowTitleLine(run, 3, 4);
  run.Step(5);
  console.SetColor(console::kDarkGrey, console::kBlack);
  run.Step(6);
  console.PrintText(kHyphens, true);
  run.Step(7);
  console.SetColor(console::kLightRed, console::kBlack);
  run.Step(8);
  console.PrintText(kSyntax, true);
  run.Step(9);
  console.SetColor(console::kWhite, console::kBlack);
  run.Step(10);
  console.PrintText(kExample, true);
  run.Step(11);
  console.SetColor(console::kLightGrey, console::kBlack);
  run.Step(12);
  console.PrintText(kUsageAdvice, true);
  run.Step(13);
  console.SetColor(console::kLightBlue, console::kBlack);
  run.Step(14);
  console.PrintText(kUsageMarkers, true);
}

std::string UsageText(const InstallationSettings& settings) {
  const std::string title = TitleLine(settings);
  std::string text;
  for (const std::string_view line :
       {std::string_view(title), kHyphens, kSyntax, kExample, kUsageAdvice, kUsageMarkers}) {
    text.append(line);
    text += '\n';
  }
  return text;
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
  const std::size_t widths[] = {TitleLine(settings).size(), kUsageAdvice.size(),
                                kUsageMarkers.size(), ErrorScreenWidth(settings),
                                kWaitingLine.size()};
  std::size_t widest = 0;
  for (const std::size_t width : widths) widest = std::max(widest, width);
  return {kErrorScreenRows, static_cast<int>(widest)};
}

}  // namespace app
