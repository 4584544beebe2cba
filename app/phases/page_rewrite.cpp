#include "app/phases/page_rewrite.h"

#include "app/phases/channel_numbers.h"
#include "app/phases/markers.h"
#include "app/run.h"
#include "app/texts.h"
#include "support/console/number_forms.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace app {
namespace {

void Dot(Run& run, errors::StepNumber step, bool lineEnd = false) {
  run.Step(step);
  run.console.PrintText(".", lineEnd);
}

// The heading's colour, then its text.
void Heading(Run& run, errors::StepNumber colourStep, errors::StepNumber textStep, const char* text,
             bool lineEnd) {
  run.Step(colourStep);
  run.console.SetColor(9, 0);
  run.Step(textStep);
  run.console.PrintText(text, lineEnd);
}

// A temporary page left by an earlier run that stopped is removed, so that
// none of its lines reach the new page; a removal that fails stops the run.
void RemoveOldTemporaryPage(Run& run) {
  if (run.channels.AnyFileMatches(kTemporaryPage)) run.channels.DeleteFile(kTemporaryPage);
}

}  // namespace

std::string CountLine(const std::string& lead, float count, const std::string& trail) {
  return JoinTexts({lead, console::FormatSingle(count), " ", trail});
}

void RewritePage(Run& run) {
  RunState& state = run.state;
  auto& channels = run.channels;
  auto& console = run.console;

  run.Step(71);
  channels.OpenChannel(state.PageName, kPageChannel, files::Mode::kInput);
  run.replacement.HoldPage(channels, kPageChannel, state.PageName);
  run.Step(72);
  RemoveOldTemporaryPage(run);
  channels.OpenChannel(kTemporaryPage, kTemporaryPageChannel, files::Mode::kAppend);
  run.replacement.HoldTemporaryPage(channels, kTemporaryPageChannel, kTemporaryPage);
  Dot(run, 73, true);

  Heading(run, 74, 75, "** Looking for Start Command ", false);
  run.Step(76);
  console.SetColor(8, 0);
  run.Step(77);
  do {
    Dot(run, 78);
    run.Step(79);
    state.HeadCount = state.HeadCount + 1.0f;
    state.PageHead.emplace_back();
    run.Step(80);
    state.PageHead.back() = channels.ReadLine(kPageChannel);
    run.Step(81);
  } while (!IsMarkerLine(state.PageHead.back(), kStartMarker));

  Dot(run, 82, true);
  Heading(run, 83, 84, "** Adding File List ", false);
  run.Step(85);
  console.SetColor(8, 0);
  run.Step(86);
  // The table's own size is the count: a float stops counting lines exactly
  // long before memory runs out.
  const std::size_t headLines = state.PageHead.size() - 1;
  for (std::size_t k = 1; k <= headLines; ++k) {
    Dot(run, 87);
    run.Step(88);
    channels.WriteLine(kTemporaryPageChannel, state.PageHead[k]);
    run.Step(89);
  }

  Dot(run, 90, true);
  Heading(run, 91, 92, "** Adding total count ", true);
  run.Step(93);
  const auto records = static_cast<std::size_t>(state.RecordsRead);
  for (std::size_t m = 1; m <= records; ++m) {
    const DirectoryRecord& record = state.Records[m];
    run.Step(94);
    channels.WriteLine(kTemporaryPageChannel,
                       CountLine(record.LeadText, record.EntryCount, record.TrailText));
    run.Step(95);
  }
  run.Step(96);
  channels.WriteLine(kTemporaryPageChannel,
                     CountLine(state.TotalLead, state.GrandTotal, state.TotalTrail));

  run.Step(97);
  console.PrintText("** Looking for End Command ", false);
  run.Step(98);
  console.SetColor(8, 0);
  std::string item;
  run.Step(99);
  do {
    Dot(run, 100);
    run.Step(101);
    item = channels.ReadLine(kPageChannel);
    run.Step(102);
  } while (!IsMarkerLine(item, kEndMarker));

  Dot(run, 103, true);
  Heading(run, 104, 105, "** Finishing up the HTML ", false);
  run.Step(106);
  channels.WriteLine(kTemporaryPageChannel, item);
  run.Step(107);
  console.SetColor(8, 0);
  run.Step(108);
  bool atEnd = false;
  while (!atEnd) {
    Dot(run, 109);
    run.Step(110);
    item = channels.ReadLine(kPageChannel);
    run.Step(111);
    channels.WriteLine(kTemporaryPageChannel, item);
    run.Step(112);
    atEnd = channels.AtEnd(kPageChannel);
  }
}

void ReplacePage(Run& run) {
  run.Step(116);
  run.channels.CloseAll();
  // The page is not deleted first: the checks of the delete are made, and
  // the rename then puts the new page in its place in one step, so that the
  // page is never missing.
  run.Step(117);
  run.channels.CheckDeletable(run.state.PageName);
  // The page must be the one the run read: a page uploaded or rewritten
  // meanwhile stays, and the new page waits beside it.
  run.replacement.CheckPageUnchanged();
  run.Step(118);
  run.replacement.Replace(run.channels, kTemporaryPage, run.state.PageName);
}

}  // namespace app
