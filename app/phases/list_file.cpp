#include "app/phases/phases.h"
#include "app/run.h"
#include "app/run_directory.h"
#include "host/rights.h"
#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/file_names.h"

namespace app {
namespace {

// A run that keeps root's rights lists what no other user chose: a list
// file of another user's (one left from a time when others could write the
// directory, say) would have root list any directory for them.
void CheckListFileIsRoots(Run& run) {
  const host::RootRights& rights = run.directory.rights;
  if (!rights.asRoot || rights.user != 0) return;
  const host::EntryStatus status = run.channels.StatusOf(kListChannel);
  if (status.owner == 0 || status.owner == host::kUnknownOwner) return;
  const std::string hostPath = files::MakeFullName(run.state.listName).hostPath;
  host::Refusal refusal;
  refusal.trespass = host::Trespass::kFileOwner;
  refusal.owner = status.owner;
  errors::RaisedError error(errors::kPermissionDenied);
  error.detail.cause = errors::Cause::kNotFollowed;
  error.detail.why = std::string(host::RefusalReason(refusal));
  errors::NameFile(error, run.state.listName, hostPath);
  throw error;
}

}  // namespace

void OpenListFile(Run& run) {
  auto& channels = run.channels;
  run.Step(20);
  // Only a regular file: a device would be read for ever.
  channels.OpenChannel(run.state.listName, kListChannel, files::Mode::kInput,
                       files::Source::kRegularFile);
  CheckListFileIsRoots(run);
  run.Step(21);
  // A list file written on a Unix host (no CR at all) ends its lines at LF.
  channels.TakeLineEndsFromText(kListChannel);
  channels.ReadItem(kListChannel);  // reserved: read and dropped
  run.Step(22);
  run.state.totalLead = channels.ReadItem(kListChannel);
  run.Step(23);
  run.state.totalTrail = channels.ReadItem(kListChannel);
}

void ReadRecord(Run& run, DirectoryRecord& slot) {
  slot.leadText = run.channels.ReadItem(kListChannel);
  slot.listingPath = run.channels.ReadItem(kListChannel);
  slot.trailText = run.channels.ReadItem(kListChannel);
}

bool ListAtEnd(Run& run) { return run.channels.AtEnd(kListChannel); }

void CloseListFile(Run& run) {
  run.Step(70);
  run.channels.CloseChannels({kListChannel});
}

}  // namespace app
