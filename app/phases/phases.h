#pragma once

// The phases of a run as the run driver calls them: the list file, the
// counting loop, the page rewrite, with what they share.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/run_ending.h"
#include "support/files/page_reader.h"

namespace app {

struct Run;
struct DirectoryRecord;

// Channel #1 carries the list file and then the page; channel #2 the
// scratch listing and then the temporary page.
inline constexpr int kListChannel = 1;
inline constexpr int kPageChannel = 1;
inline constexpr int kScratchChannel = 2;
inline constexpr int kTemporaryPageChannel = 2;

// The list file.

// Steps 20 to 23: the list file opened on channel #1 and its header read.
void OpenListFile(Run& run);

// The three fields of the next record into `slot`, in one statement.
void ReadRecord(Run& run, DirectoryRecord& slot);

// True when channel #1 is at its end.
bool ListAtEnd(Run& run);

// Step 70.
void CloseListFile(Run& run);

// The counting loop.

// Steps 51 to 69: for each record of the list file, the interpreter lists
// its path into the scratch listing and the listing's items are counted.
void CountDirectories(Run& run);

// Whether a listing path can stand in "dir/b PATH >>spit.dog" without the
// command interpreter reading any of it as syntax of its own: no command
// separator, pipe, redirection, escape or variable (& | < > ^ %), no line
// end, and double quotes in pairs, so that the redirection behind the path
// stays outside them. The rule holds for every interpreter, so that a list
// file works alike whatever COMSPEC names.
// What of the path the interpreter would read so, as a person names it
// ("'&'", "a line end", "an unpaired double quote"); empty for an inert path.
std::string SyntaxInListingPath(std::string_view path);
inline bool IsInertListingPath(std::string_view path) { return SyntaxInListingPath(path).empty(); }

// The listing path as the listing command hands it on: one that holds a
// blank, a tab, ",", ";" or "=" (where cmd.exe ends a word) goes in double
// quotes, so that every interpreter lists the one path; the switches that
// end it (" /S", " /A:H", any word that begins with "/") stay behind the
// quotes. A path with a double quote of its own is handed on as written:
// its quotes are its writer's.
std::string ListingArgument(std::string_view path);

// The page rewrite.

// The temporary page, always in the current directory.
inline constexpr const char* kTemporaryPage = "tallyup.aaa";

inline constexpr std::string_view kStartMarker = "<!--#LIST -->";
inline constexpr std::string_view kEndMarker = "<!--#ENDLIST -->";

// Steps 71 to 112: the page copied into the temporary page with the new
// list lines and the total line between its markers.
void RewritePage(Run& run);

// Steps 116 to 118: the temporary page, complete on stable storage, takes
// the page's place in one step; where it holds the page's own bytes, or the
// run only checks (--check, --diff), it is removed instead and the page
// left as it is. Gives how the run ends.
Outcome ReplacePage(Run& run);

// A list line: the lead text, the count's number form, one blank, the trail.
std::string CountLine(const std::string& lead, float count, const std::string& trail);

// Tells, as a page line is read piece by piece, whether it is the marker:
// its text, without the blanks before and after it, is exactly the marker,
// same characters, same case. A line that can no longer be the marker is
// passed over unread; of one that is, only its blanks are counted.
class MarkerWatch final : public files::LineSink {
 public:
  explicit MarkerWatch(std::string_view marker) : marker_(marker) {}

  void Take(std::string_view bytes) override;

  bool Matched() const { return !failed_ && matched_ == marker_.size(); }
  // The line's bytes when it is the marker: its blanks, the marker, its
  // blanks.
  std::string Line() const;

 private:
  std::string_view marker_;  // neither begins nor ends with a blank
  std::size_t leading_ = 0;
  std::size_t matched_ = 0;
  std::size_t trailing_ = 0;
  bool failed_ = false;
};

bool IsMarkerLine(std::string_view line, std::string_view marker);

// The changes from `before` to `after` as a unified diff, in the form that
// diff -u writes and patch applies: the two labels, then hunks of changed
// lines with three lines of context, lines compared byte for byte (a CR
// before the LF is part of the line), a last line without its line end
// marked "\ No newline at end of file". Empty when the texts are the same.
// Lines the texts share at their start and end are matched first; between
// them the fewest lines are removed and added, except where the lines
// between are so many that all of them are given as removed and added.
std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view beforeLabel, std::string_view afterLabel);

}  // namespace app
