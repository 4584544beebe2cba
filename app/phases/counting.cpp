#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app/failure_line.h"
#include "app/notices.h"
#include "app/phases/command_runner.h"
#include "app/phases/phases.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "app/screens.h"
#include "app/texts.h"
#include "host/file_systems.h"
#include "host/files.h"
#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/file_names.h"

namespace app {
namespace {

// What the separator command writes behind each listing.
constexpr std::string_view kSeparator = "---";
constexpr std::string_view kScratchListing = "spit.dog";

// A failure of the program's own check on the scratch listing names it
// (without its host path when that can no longer be had).
[[noreturn]] void RaiseOnScratchListing(int number, errors::Cause cause = errors::Cause::kNone,
                                        std::string why = {}) {
  std::string hostPath;
  try {
    hostPath = files::MakeFullName(kScratchListing).hostPath;
  } catch (const errors::RaisedError&) {
  } catch (const std::bad_alloc&) {
  }
  errors::RaisedError error(number);
  error.detail.cause = cause;
  error.detail.why = std::move(why);
  errors::NameFile(error, kScratchListing, hostPath);
  throw error;
}

// When the pass's delete has left the name free: whatever the pass's
// commands make from now on changes after the working directory's last
// change, as the directory's own file system tells the time. Nothing where
// it cannot tell.
std::optional<host::EntryTime> PassBegins(const Run& run) {
  host::EntryStatus status;
  if (host::StatusOf(run.channels.WorkingDirectory(), status).failed()) return std::nullopt;
  return status.changed;
}

bool Before(const host::EntryTime& a, const host::EntryTime& b) {
  return a.seconds < b.seconds || (a.seconds == b.seconds && a.nanoseconds < b.nanoseconds);
}

// What the listing command left under the scratch listing's name, before
// the separator is appended: nothing where the name is free.
std::optional<host::EntryStatus> ListedFile(const Run& run) {
  const files::ResolvedName name =
      files::MakeFullName(kScratchListing, run.channels.WorkingDirectory());
  host::EntryStatus status;
  if (!name.found ||
      host::StatusAt(name.base, name.hostPath.c_str(), host::Links::kNotFollowed, status)
          .failed()) {
    return std::nullopt;
  }
  return status;
}

// The file read as the scratch listing must be the one this pass's commands
// made: the run's user's, with no other name, the file the listing was
// written into (and no shorter), made since the pass began. Another writer
// of the directory can make a file of another spelling, which the
// interpreter appends to and the program finds, take it away again between
// the listing and the separator, give a listing of its own the name, or
// move a file of the run's user's there (its change time is the move's,
// its birth time its own): counted, its lines would be published as the
// directory's count.
void CheckScratchListingIsThePasses(Run& run, const std::optional<host::EntryTime>& passBegan,
                                    const std::optional<host::EntryStatus>& listed) {
  const host::EntryStatus listing = run.channels.StatusOf(kScratchChannel);
  const unsigned user = run.directory.rights.user;
  std::string why;
  if (listing.owner != host::kUnknownOwner && user != host::kUnknownOwner &&
      listing.owner != user) {
    why = "owned by uid " + std::to_string(listing.owner) + ", not the run's uid " +
          std::to_string(user);
  } else if (listing.links != 1) {
    why = "it has " + std::to_string(listing.links) + " names";
  } else if (!listed || listing.identity != listed->identity || listing.size < listed->size) {
    why = "it is not the file the listing was written into";
  } else if (const std::optional<host::EntryTime> born = run.channels.BirthTimeOf(kScratchChannel);
             passBegan &&
             (Before(listing.changed, *passBegan) || (born && Before(*born, *passBegan)))) {
    why = "it was made before this pass";
  } else {
    return;
  }
  RaiseOnScratchListing(errors::kPermissionDenied, errors::Cause::kForeignListing, std::move(why));
}

// Why the interpreter could make no file in the working directory, where
// the host can tell what the interpreter's own words do not.
errors::Cause NoRoomCause(const Run& run) {
  switch (host::WhyNoNewFile(run.directory.held.handle())) {
    case host::NoRoom::kReadOnly:
      return errors::Cause::kReadOnlyFileSystem;
    case host::NoRoom::kNoFreeInodes:
      return errors::Cause::kNoFreeInodes;
    case host::NoRoom::kNoFreeSpace:
      return errors::Cause::kNoFreeSpace;
    case host::NoRoom::kNone:
      break;
  }
  return errors::Cause::kNone;
}

// The record being counted, as a reason names it: "INDEX.DAT record 3".
std::string RecordName(const Run& run) {
  return JoinTexts(
      {run.state.listName, " record ", std::to_string(static_cast<int>(run.state.recordsRead))});
}

// A failure while a record is counted names the record, its path and what
// the interpreter said meanwhile, on its way out. With no memory to spare it
// goes on without them.
void DescribeRecord(const Run& run, const DirectoryRecord& record, errors::RaisedError& error) {
  try {
    errors::FailureDetail& detail = error.detail;
    if (detail.record.empty()) detail.record = RecordName(run);
    if (detail.path.empty()) detail.path = record.listingPath;
    if (detail.said.empty()) detail.said = run.commands.Said();
  } catch (const std::bad_alloc&) {
  }
}

// A count of 0 is published as before, but a path that names nothing (a
// directory renamed, say) is named on standard error.
void WarnOfNothingListed(Run& run, const DirectoryRecord& record) {
  errors::FailureDetail detail;
  detail.record = RecordName(run);
  detail.path = record.listingPath;
  run.notices.Add(Severity::kWarning, WarningLine(errors::Warning::kNothingListed, detail));
}

// Entries counted for a path while the interpreter said something (with
// /S, a directory it could not open): the count may be short, and the
// record is named with what it said.
void WarnOfMessageWhileListed(Run& run, const DirectoryRecord& record) {
  errors::FailureDetail detail;
  detail.record = RecordName(run);
  detail.path = record.listingPath;
  detail.said = run.commands.Said();
  if (detail.said.empty()) return;
  run.notices.Add(Severity::kWarning, WarningLine(errors::Warning::kListedWithMessage, detail));
}

void WarnOfRecordsNotRead(Run& run) {
  errors::FailureDetail detail;
  detail.dosName = run.state.listName;
  run.notices.Add(Severity::kWarning, WarningLine(errors::Warning::kRecordsNotRead, detail));
}

// Steps 54 to 69 for one record. Gives whether the counting is done.
bool CountRecord(Run& run, DirectoryRecord& slot) {
  RunState& state = run.state;
  auto& channels = run.channels;
  run.Step(54);
  run.commands.ForgetSaid();
  run.commands.RunCommand(JoinTexts({"if exist ", kScratchListing, " del ", kScratchListing}));
  // The listing is appended to whatever the delete left, and an old
  // listing counted behind the new one would be published as this
  // directory's count: whatever the delete could not remove (a read-only
  // or immutable file, a directory, a link, an interpreter that did
  // nothing) stops the run before anything is counted.
  if (channels.NameIsTaken(kScratchListing)) RaiseOnScratchListing(errors::kPathFileAccessError);
  const std::optional<host::EntryTime> passBegan = PassBegins(run);
  // From here on the scratch listing is this run's, removed when it ends.
  host::OwnRunFile(host::RunFile::kScratchListing, channels.WorkingDirectory(), kScratchListing);
  run.Step(55);
  ReadRecord(run, slot);
  run.Step(56);
  // Text that the interpreter reads as its own syntax could make it run or
  // write something else: such a path is refused before it is listed.
  if (std::string syntax = SyntaxInListingPath(slot.listingPath); !syntax.empty()) {
    errors::RaiseError(errors::kBadFileName, errors::Cause::kNone, syntax);
  }
  run.commands.RunCommand(
      JoinTexts({"dir/b ", ListingArgument(slot.listingPath), " >>", kScratchListing}));
  run.Step(57);
  const std::optional<host::EntryStatus> listed = ListedFile(run);
  run.commands.RunCommand(JoinTexts({"echo ", kSeparator, " >>", kScratchListing}));
  run.Step(59);
  // The scratch listing is the program's own file: never read through a
  // link someone put in its place.
  try {
    channels.OpenChannel(kScratchListing, kScratchChannel, files::Mode::kInput,
                         files::Source::kNoLink);
  } catch (errors::RaisedError& error) {
    if (error.number == errors::kFileNotFound) error.detail.cause = NoRoomCause(run);
    throw;
  }
  CheckScratchListingIsThePasses(run, passBegan, listed);
  bool atEnd = false;
  bool first = true;
  while (!atEnd) {
    run.Step(61);
    try {
      // One entry a line, whatever its name holds.
      state.scratchItem = channels.ReadListingLine(kScratchChannel);
    } catch (errors::RaisedError& error) {
      // Not even the separator line: nothing could be written.
      if (first && error.number == errors::kInputPastEnd) error.detail.cause = NoRoomCause(run);
      throw;
    }
    first = false;
    run.Step(62);
    slot.entryCount = slot.entryCount + 1.0f;
    run.Step(63);
    state.grandTotal = state.grandTotal + 1.0f;
    run.Step(64);
    atEnd = channels.AtEnd(kScratchChannel);
  }
  // The separator line was counted like an entry and is taken back out.
  // When it is not the last item, the interpreter could not write the
  // whole listing (the disk filled): a count of what it did write would be
  // published as the directory's count, so the run stops instead.
  run.Step(65);
  if (state.scratchItem != kSeparator) RaiseOnScratchListing(errors::kDiskFull);
  slot.entryCount = slot.entryCount + -1.0f;
  run.Step(66);
  state.grandTotal = state.grandTotal + -1.0f;
  if (slot.entryCount == 0) {
    WarnOfNothingListed(run, slot);
  } else {
    WarnOfMessageWhileListed(run, slot);
  }
  run.Step(67);
  channels.CloseChannels({kScratchChannel});
  run.Step(68);
  state.recordsCounted = state.recordsCounted + 1.0f;
  run.Step(69);
  // Both tests are made at the end of every pass.
  const bool full = state.recordsCounted == static_cast<float>(kRecordLimit);
  const bool listEnded = ListAtEnd(run);
  if (full && !listEnded) WarnOfRecordsNotRead(run);
  return full || listEnded;
}

}  // namespace

void CountDirectories(Run& run) {
  RunState& state = run.state;
  bool done = false;
  run.Step(51);
  while (!done) {
    ShowDot(run, 52);
    run.Step(53);
    state.recordsRead = state.recordsRead + 1.0f;
    DirectoryRecord& slot = state.records[static_cast<std::size_t>(state.recordsRead)];
    try {
      done = CountRecord(run, slot);
    } catch (errors::RaisedError& error) {
      DescribeRecord(run, slot, error);
      throw;
    }
  }
}

}  // namespace app
