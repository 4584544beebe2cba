#include "app/phases/list_file.h"

#include "app/phases/channel_numbers.h"
#include "app/run.h"
#include "support/files/channels.h"

namespace app {

void OpenListFile(Run& run) {
  auto& channels = run.channels;
  run.Step(20);
  // Only a regular file: a device would be read for ever.
  channels.OpenChannel(run.state.listName, kListChannel, files::Mode::kInput,
                       files::Source::kRegularFile);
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
