#pragma once

#include <string>
#include <vector>

namespace app {

// One directory of the list file with its count.
struct DirectoryRecord {
  std::string leadText;
  std::string listingPath;
  std::string trailText;
  float entryCount = 0;
};

// The list file holds at most this many records that a run uses.
inline constexpr int kRecordLimit = 1000;

// Everything one run knows. Every number is single precision, as counted.
struct RunState {
  std::string argument;
  std::string listName;
  std::string pageName;
  std::string totalLead;
  std::string totalTrail;
  // Slots 0 to 1000; slot 0 is never used, record r of the file is slot r.
  std::vector<DirectoryRecord> records = std::vector<DirectoryRecord>(kRecordLimit + 1);
  float recordsRead = 0;
  float recordsCounted = 0;
  float grandTotal = 0;
  std::string scratchItem;
};

}  // namespace app
