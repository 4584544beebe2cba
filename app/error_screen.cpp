#include "app/error_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/run.h"
#include "app/run_ending.h"
#include "host/clock.h"
#include "support/console/colours.h"
#include "support/console/number_forms.h"

namespace app {
namespace {

constexpr std::string_view kRule = "---------------------";
constexpr std::string_view kPleaseContact = "Please contact one of these places for help : ";
constexpr std::string_view kFirstDialUpLead = "14.4 : ";
constexpr std::string_view kSecondDialUpLead = "         28.8 : ";
constexpr std::string_view kTelnetWebLead = "Telnet/Web : ";
constexpr std::string_view kEmailLead = "e-mail : ";

int ClockSeconds() { return SecondsValue(ClockText(host::ReadTimeOfDay())); }

void ShowErrorNumber(Run& run) {
  run.console.PrintText("Error   : ", false);
  run.console.PrintInteger(static_cast<std::int16_t>(run.trap.ErrorNumber()), true);
}

void ShowStepNumber(Run& run) {
  run.console.PrintText("On line : ", false);
  run.console.PrintLong(static_cast<std::int32_t>(run.trap.ErrorStep()), true);
}

}  // namespace

std::string ClockText(const host::TimeOfDay& time) {
  long total = time.hours * 3600L + time.minutes * 60L + time.seconds;
  if (time.hundredths >= 50) ++total;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

int SecondsValue(const std::string& clockText) {
  if (clockText.size() < 8) return 0;
  return (clockText[6] - '0') * 10 + (clockText[7] - '0');
}

std::size_t ErrorScreenWidth(const InstallationSettings& settings) {
  const std::size_t contacts[] = {kFirstDialUpLead.size() + settings.firstDialUp.size() +
                                      kSecondDialUpLead.size() + settings.secondDialUp.size(),
                                  kTelnetWebLead.size() + settings.telnetWebHost.size(),
                                  kEmailLead.size() + settings.emailAddress.size()};
  std::size_t widest = kPleaseContact.size();
  for (const std::size_t width : contacts) widest = std::max(widest, width);
  return widest;
}

int ShowErrorScreen(Run& run) {
  auto& console = run.console;
  auto print = [&](errors::StepNumber step, std::string_view text) {
    run.Step(step);
    console.PrintText(text, true);
  };
  run.Step(1005);
  console.SetColor(console::kWhite, console::kBlack);
  run.Step(1010);
  console.ClearScreen();
  print(1020, "An Error Has Occured!");
  print(1030, kRule);
  run.Step(1040);
  ShowErrorNumber(run);
  run.Step(1050);
  ShowStepNumber(run);
  print(1060, kRule);
  print(1069, "MAKE SURE YOU RECORD BOTH ERROR AND ON LINE!");
  print(1070, kPleaseContact);
  run.Step(1080);
  console.PrintText(kFirstDialUpLead, false);
  console.PrintText(run.settings.firstDialUp, false);
  console.PrintText(kSecondDialUpLead, false);
  console.PrintText(run.settings.secondDialUp, true);
  run.Step(1090);
  console.PrintText(kTelnetWebLead, false);
  console.PrintText(run.settings.telnetWebHost, true);
  run.Step(1100);
  console.PrintText(kEmailLead, false);
  console.PrintText(run.settings.emailAddress, true);
  print(1110, kRule);
  print(1120, "Possible Reasons for Errors : ");
  print(1130, " Error 52 : Bad file name");
  print(1140, " Error 53 : File not found");
  print(1150, " Error 61 : Disk Full");

  // The pause is for a person to note the numbers: with nobody at a
  // terminal it is counted without a line, a bell or a wait, and the run
  // ends (and gives its directory up) at once. In the plain form on a
  // terminal the count stays on one line, so that the numbers above stay in
  // view.
  const bool watched = console.Watched();
  const bool countOnOneLine = watched && console.StreamMode();
  float pauseCount = 0;
  run.Step(1238);
  // On a terminal too short for the lines and the count, the numbers have
  // scrolled out of view: they stand again right above the count.
  if (countOnOneLine && console.WouldScrollAway(1)) {
    ShowErrorNumber(run);
    ShowStepNumber(run);
  }
  do {
    run.Step(1239);
    if (watched) console.Beep();
    run.Step(1240);
    pauseCount = pauseCount + 1;
    run.Step(1241);
    if (watched) {
      console.Locate(17, 1);
      if (countOnOneLine && pauseCount != 1) console.ReturnToRowStart();
      console.PrintText("Pausing for :", false);
      console.PrintText(console::FormatSingle(pauseCount), !countOnOneLine || pauseCount == 20);
      console.Flush();
      run.Step(1242);
      const int pauseMark = ClockSeconds();
      run.Step(1243);
      int pauseNow;
      do {
        run.Step(1244);
        pauseNow = ClockSeconds();
        run.Step(1245);
        if (pauseNow == pauseMark) host::PauseBriefly();
      } while (pauseNow == pauseMark);
    }
    run.Step(1246);
  } while (pauseCount != 20);
  run.Step(1160);
  return EndRun(run);
}

}  // namespace app
