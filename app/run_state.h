#pragma once

#include <string>
#include <vector>

namespace app {

// One directory of the list file with its count.
struct DirectoryRecord {
  std::string LeadText;
  std::string ListingPath;
  std::string TrailText;
  float EntryCount = 0;
};

// The list file holds at most this many records that a run uses.
inline constexpr int kRecordLimit = 1000;

// Everything one run knows. Every number is single precision, as counted.
struct RunState {
  std::string Argument;
  std::string ListName;
  std::string PageName;
  std::string TotalLead;
  std::string TotalTrail;
  // Slots 0 to 1000; slot 0 is never used, record r of the file is slot r.
  std::vector<DirectoryRecord> Records = std::vector<DirectoryRecord>(kRecordLimit + 1);
  float RecordsRead = 0;
  float RecordsCounted = 0;
  float GrandTotal = 0;
  std::string ScratchItem;
};

}  // namespace app
