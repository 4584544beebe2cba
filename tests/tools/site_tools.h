#pragma once

// Small web sites in temporary directories, and runs of the real program
// over them with standard output redirected.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/test_tools.h"

namespace test_tools {

struct Record {
  std::string lead;
  std::string path;
  std::string trail;
};

// The list file's bytes: the reserved field, the total texts, the records,
// one field per CR LF line.
std::string ListFile(const std::string& totalLead, const std::string& totalTrail,
                     const std::vector<Record>& records);

inline constexpr const char* kStartMarker = "<!--#LIST -->";
inline constexpr const char* kEndMarker = "<!--#ENDLIST -->";

// The file that runs in a directory lock, which stays in it.
inline constexpr const char* kLockFile = ".tallyup.lock";

// A page's lines: `before`, the start marker, `oldList`, the end marker,
// `after`; and the same as the bytes of CR LF lines.
std::vector<std::string> PageLines(const std::vector<std::string>& before,
                                   const std::vector<std::string>& oldList,
                                   const std::vector<std::string>& after);
std::string Page(const std::vector<std::string>& before, const std::vector<std::string>& oldList,
                 const std::vector<std::string>& after);

// The list section of a page: the lines between the start marker's line
// and the end marker's line that follows it, each marker a whole line and
// every line ending in CR LF. Empty when the page has no such section, or
// when an end marker stands before the first start marker.
std::vector<std::string> ListSection(const std::string& page);

// Makes `count` files named prefix1, prefix2, ... in `directory`.
void Fill(const std::string& directory, int count, const std::string& prefix = "f");

// A chain of `depth` directories "d", each in the one before, below `top`
// (made here), and a file "f" in each level of `filesAt` (0 is `top`
// itself): made from held directories, as it goes deeper than the host's
// paths reach. Gives the entries below `top` in the order DIR /S lists
// them, as paths from `top` ("d", "f", "d/d", ...).
std::vector<std::string> MakeChain(const std::string& top, int depth,
                                   const std::vector<int>& filesAt);

// The error and step numbers of the error screen in a redirected run's
// output, or nothing when it did not show.
std::optional<std::pair<int, int>> ErrorShown(const std::string& out);

// A site in `dir` whose run stops with 62 at 101 (the page has no end
// marker) while more of the new page waits in the temporary page's buffer
// than a file size limit of one 512-byte block leaves room for: run under
// kOneBlockLimit, the error screen's end cannot write it and the run ends in
// the fatal report "Disk full in line 1160", in a terminal of any size.
void MakeSiteEndingInTheFatalReport(const std::string& dir);
inline constexpr const char* kOneBlockLimit = "ulimit -f 1; ";

// Runs the program in `dir` with the fast clock preloaded.
RunResult RunTallyup(const std::string& dir, const std::vector<std::string>& args,
                     RunOptions options = {});

}  // namespace test_tools
