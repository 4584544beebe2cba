#include "app/screens.h"

#include <algorithm>

#include "app/error_screen.h"
#include "app/run.h"
#include "app/texts.h"

namespace app {
namespace {

constexpr std::string_view kUsageAdvice =
    "This would add a file list to the INDEX.HTM file. DO NOT ADD THE '.HTM'!";
constexpr std::string_view kUsageMarkers =
    "Also make sure your web page contains the <!--#LIST --> and <!--#ENDLIST -->";

}  // namespace

std::string TitleLine(const InstallationSettings& settings) {
  return JoinTexts({"PAGE*TALLY*KIT version 1.1", " ", settings.publisherNotice});
}

void ShowUsageTitle(Run& run) {
  run.Step(3);
  run.console.SetColor(4, 0);
  run.Step(4);
  run.console.PrintText(TitleLine(run.settings), true);
}

void ShowUsageScreen(Run& run) {
  auto& console = run.console;
  ShowUsageTitle(run);
  run.Step(5);
  console.SetColor(8, 0);
  run.Step(6);
  console.PrintText(std::string(55, '-'), true);
  run.Step(7);
  console.SetColor(12, 0);
  run.Step(8);
  console.PrintText("SYNTAX : TALLYUP [HTML_NAME]", true);
  run.Step(9);
  console.SetColor(15, 0);
  run.Step(10);
  console.PrintText("Example : TALLYUP INDEX", true);
  run.Step(11);
  console.SetColor(7, 0);
  run.Step(12);
  console.PrintText(kUsageAdvice, true);
  run.Step(13);
  console.SetColor(9, 0);
  run.Step(14);
  console.PrintText(kUsageMarkers, true);
}

void ShowTitle(Run& run) {
  run.Step(24);
  run.console.ClearScreen();
  run.Step(25);
  run.console.SetColor(4, 0);
  run.Step(26);
  run.console.PrintText(TitleLine(run.settings), true);
}

void ShowClosingMessage(Run& run) {
  run.Step(113);
  run.console.PrintText(".", true);
  run.Step(114);
  run.console.SetColor(20, 0);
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
