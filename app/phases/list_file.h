#pragma once

namespace app {

struct Run;
struct DirectoryRecord;

// Steps 20 to 23: the list file opened on channel #1 and its header read.
void OpenListFile(Run& run);

// The three fields of the next record into `slot`, in one statement.
void ReadRecord(Run& run, DirectoryRecord& slot);

// True when channel #1 is at its end.
bool ListAtEnd(Run& run);

// Step 70.
void CloseListFile(Run& run);

}  // namespace app
