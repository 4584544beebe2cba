#include <cstdint>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/failure_line.h"
#include "app/notices.h"
#include "app/phases/phases.h"
#include "app/run.h"
#include "app/screens.h"
#include "app/texts.h"
#include "dos/failures.h"
#include "host/files.h"
#include "support/console/colours.h"
#include "support/console/number_forms.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/page_replacement.h"

namespace app {

void MarkerWatch::Take(std::string_view bytes) {
  for (const char c : bytes) {
    if (failed_) return;
    if (matched_ == 0 && c == ' ') {
      ++leading_;
    } else if (matched_ < marker_.size()) {
      failed_ = c != marker_[matched_];
      ++matched_;
    } else if (c == ' ') {
      ++trailing_;
    } else {
      failed_ = true;
    }
  }
}

std::string MarkerWatch::Line() const {
  std::string line(leading_, ' ');
  line.append(marker_);
  line.append(trailing_, ' ');
  return line;
}

bool IsMarkerLine(std::string_view line, std::string_view marker) {
  MarkerWatch watch(marker);
  watch.Take(line);
  return watch.Matched();
}

namespace {

// The line end a page line is written with: its own, so that a Unix page
// comes back Unix; a lone CR becomes CR LF, as before. The page's last line,
// which may have none, takes the one of the line before it, so that a DOS
// page comes back byte for byte as before.
class PageLineEnds {
 public:
  files::LineEnding For(files::LineEnd end) {
    if (end == files::LineEnd::kLf) {
      last_ = files::LineEnding::kLf;
    } else if (end != files::LineEnd::kNone) {
      last_ = files::LineEnding::kCrLf;
    }
    return last_;
  }

 private:
  files::LineEnding last_ = files::LineEnding::kCrLf;
};

// A page line goes to the temporary page as it is read, piece by piece;
// it is never held whole, so a line of any length costs no memory.
class LineCopy final : public files::LineSink {
 public:
  LineCopy(files::Channels& channels, PageLineEnds& ends) : channels_(channels), ends_(ends) {}
  // Gives the line end it was written with.
  files::LineEnding CopyLine() {
    const files::LineEnding end = ends_.For(channels_.ReadLine(kPageChannel, *this));
    channels_.EndLine(kTemporaryPageChannel, end);
    return end;
  }
  void Take(std::string_view bytes) override { channels_.WriteText(kTemporaryPageChannel, bytes); }

 private:
  files::Channels& channels_;
  PageLineEnds& ends_;
};

// A line behind the end marker: read whole, then written, as two steps,
// while it fits the holding; a longer one is written as it is read from
// the point where it outgrew the holding on, which counts as the writing.
// One holding serves every line.
class HeldLine final : public files::LineSink {
 public:
  static constexpr std::size_t kHolding = 64 * 1024;

  explicit HeldLine(Run& run) : run_(run) {}
  void Take(std::string_view bytes) override {
    if (!writing_ && held_.size() + bytes.size() <= kHolding) {
      held_.append(bytes);
      return;
    }
    if (!writing_) {
      writing_ = true;
      run_.Step(111);
      WriteHeld();
    }
    run_.channels.WriteText(kTemporaryPageChannel, bytes);
  }
  void Write(files::LineEnding end) {
    WriteHeld();
    run_.channels.EndLine(kTemporaryPageChannel, end);
    writing_ = false;
  }

 private:
  void WriteHeld() {
    run_.channels.WriteText(kTemporaryPageChannel, held_);
    held_.clear();
  }

  Run& run_;
  std::string held_;
  bool writing_ = false;
};

// Steps 71 to 73: the page and a new temporary page opened and held.
void OpenPages(Run& run) {
  auto& channels = run.channels;
  const std::string& pageName = run.state.pageName;
  run.Step(71);
  channels.OpenChannel(pageName, kPageChannel, files::Mode::kInput, files::Source::kRegularFile);
  run.replacement.HoldPage(channels, kPageChannel, pageName);
  run.Step(72);
  // A temporary page left by an earlier run that stopped is removed, so that
  // none of its lines reach the new page; the new one is a file of the run's
  // own, never one that another name leads to. The name is the run's from
  // before it is made, so that a signal at any moment leaves no new page.
  host::OwnRunFile(host::RunFile::kTemporaryPage, channels.WorkingDirectory(), kTemporaryPage);
  channels.OpenNewChannel(kTemporaryPage, kTemporaryPageChannel);
  run.replacement.HoldTemporaryPage(channels, kTemporaryPageChannel, kTemporaryPage);
  ShowDot(run, 73, true);
}

// Steps 74 to 82: the page read up to its start marker. Gives the number of
// head lines, the marker's included.
std::uint64_t CountHead(Run& run) {
  ShowHeading(run, 74, 75, "** Looking for Start Command ", false);
  run.Step(76);
  run.console.SetColor(console::kDarkGrey, console::kBlack);
  run.Step(77);
  // The head is only counted here; it is copied in a second reading of the
  // page, so that no part of the page is held in memory.
  std::uint64_t headLines = 0;
  bool startFound = false;
  do {
    ShowDot(run, 78);
    run.Step(79);
    ++headLines;
    run.Step(80);
    MarkerWatch start(kStartMarker);
    run.channels.ReadLine(kPageChannel, start);
    run.Step(81);
    startFound = start.Matched();
  } while (!startFound);
  ShowDot(run, 82, true);
  return headLines;
}

// Steps 83 to 90: the head copied into the temporary page. Gives the line
// end of the start marker's line.
files::LineEnding CopyHead(Run& run, std::uint64_t headLines, PageLineEnds& ends) {
  auto& channels = run.channels;
  ShowHeading(run, 83, 84, "** Adding File List ", false);
  run.Step(85);
  run.console.SetColor(console::kDarkGrey, console::kBlack);
  run.Step(86);
  // The page is read again from its start on the handle it is open on, so
  // that the head copied is the one counted; a failure of that reading is
  // the copy's, at 88.
  channels.Rewind(kPageChannel);
  LineCopy copy(channels, ends);
  files::LineEnding markerEnd = files::LineEnding::kCrLf;
  for (std::uint64_t k = 1; k <= headLines; ++k) {
    ShowDot(run, 87);
    run.Step(88);
    markerEnd = copy.CopyLine();
    run.Step(89);
  }
  ShowDot(run, 90, true);
  return markerEnd;
}

// Steps 91 to 96: a list line per record, then the total line, each ending
// with `listEnd`.
void WriteList(Run& run, files::LineEnding listEnd) {
  const RunState& state = run.state;
  ShowHeading(run, 91, 92, "** Adding total count ", true);
  run.Step(93);
  const auto records = static_cast<std::size_t>(state.recordsRead);
  for (std::size_t m = 1; m <= records; ++m) {
    const DirectoryRecord& record = state.records[m];
    run.Step(94);
    run.channels.WriteLine(kTemporaryPageChannel,
                           CountLine(record.leadText, record.entryCount, record.trailText),
                           listEnd);
    run.Step(95);
  }
  run.Step(96);
  run.channels.WriteLine(kTemporaryPageChannel,
                         CountLine(state.totalLead, state.grandTotal, state.totalTrail), listEnd);
}

// The end marker's line as the page has it.
struct EndMarkerLine {
  std::string text;
  files::LineEnd end = files::LineEnd::kCrLf;
};

// Steps 97 to 103: the old list read and dropped, up to the end marker.
EndMarkerLine SkipOldList(Run& run) {
  run.Step(97);
  // The heading keeps the colour of the one before.
  run.console.PrintText("** Looking for End Command ", false);
  run.Step(98);
  run.console.SetColor(console::kDarkGrey, console::kBlack);
  run.Step(99);
  bool endFound = false;
  EndMarkerLine marker;
  do {
    ShowDot(run, 100);
    run.Step(101);
    MarkerWatch end(kEndMarker);
    marker.end = run.channels.ReadLine(kPageChannel, end);
    run.Step(102);
    endFound = end.Matched();
    if (endFound) marker.text = end.Line();
  } while (!endFound);
  ShowDot(run, 103, true);
  return marker;
}

// Steps 104 to 112: the end marker and the rest of the page copied.
void CopyTail(Run& run, const EndMarkerLine& marker, PageLineEnds& ends) {
  auto& channels = run.channels;
  ShowHeading(run, 104, 105, "** Finishing up the HTML ", false);
  run.Step(106);
  channels.WriteLine(kTemporaryPageChannel, marker.text, ends.For(marker.end));
  run.Step(107);
  run.console.SetColor(console::kDarkGrey, console::kBlack);
  run.Step(108);
  HeldLine line(run);
  bool atEnd = false;
  while (!atEnd) {
    ShowDot(run, 109);
    run.Step(110);
    const files::LineEnd end = channels.ReadLine(kPageChannel, line);
    run.Step(111);
    line.Write(ends.For(end));
    run.Step(112);
    atEnd = channels.AtEnd(kPageChannel);
  }
}

// --diff: the page's changes on standard output, labelled as diff and git
// label them. A diff that standard output does not take whole fails the
// run: one cut short would apply as another page.
void WriteDiff(Run& run) {
  const std::string& pageName = run.state.pageName;
  const std::string diff = UnifiedDiff(run.replacement.PageBytes(), run.replacement.NewPageBytes(),
                                       JoinTexts({"a/", pageName}), JoinTexts({"b/", pageName}));
  const host::WriteOutcome outcome = host::WriteEveryByte(
      host::StandardHandle(host::StandardStream::kOutput), diff.data(), diff.size());
  if (outcome.stored == diff.size()) return;
  const dos::Failure failure = dos::FailureOf(outcome.error);
  errors::RaisedError error(failure.diskFull ? errors::ShortWriteErrorNumber(false)
                                             : errors::kDeviceIoError);
  error.detail.hostError = failure.hostError;
  error.detail.cause = errors::Cause::kDiffNotWritten;
  throw error;
}

}  // namespace

std::string CountLine(const std::string& lead, float count, const std::string& trail) {
  return JoinTexts({lead, console::FormatSingle(count), " ", trail});
}

void RewritePage(Run& run) {
  OpenPages(run);
  const std::uint64_t headLines = CountHead(run);
  PageLineEnds ends;
  // The new list lines end as the start marker's line does.
  const files::LineEnding listEnd = CopyHead(run, headLines, ends);
  WriteList(run, listEnd);
  const EndMarkerLine marker = SkipOldList(run);
  CopyTail(run, marker, ends);
}

Outcome ReplacePage(Run& run) {
  run.Step(116);
  run.channels.CloseAll();
  run.Step(117);
  // The page must be the one the run read: a page uploaded or rewritten
  // meanwhile stays, and the new page waits beside it.
  run.replacement.CheckPageUnchanged();
  // A page that would stay the same is not replaced at all: it keeps its
  // file, owner, mode and times, so that nothing that watches it (a web
  // server's Last-Modified, a backup) sees a change that is none.
  const bool same = run.replacement.NewPageIsThePage();
  if (same || run.options.check) {
    if (!same && run.options.diff) WriteDiff(run);
    run.replacement.RemoveTemporaryPage();
    if (same) return Outcome::kAsRun;
    if (!run.options.diff) {
      errors::FailureDetail detail;
      detail.dosName = run.state.pageName;
      detail.hostPath = run.replacement.PageHostPath();
      run.notices.Add(Severity::kWarning, VerdictLine(errors::Verdict::kWouldChange, detail));
    }
    return Outcome::kWouldChange;
  }
  // The page is not deleted first: the checks of the delete are made, and
  // the rename then puts the new page in its place in one step, so that the
  // page is never missing. The page is looked at again last, so that no
  // change made while it was compared goes unseen.
  run.channels.CheckDeletable(run.state.pageName);
  run.replacement.CheckPageUnchanged();
  run.Step(118);
  run.replacement.Replace(run.channels, kTemporaryPage, run.state.pageName);
  return Outcome::kAsRun;
}

}  // namespace app
