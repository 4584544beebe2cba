#pragma once

// Replacing the page at the end of a run, so that the page is never missing
// and never half written, and the page replaced is the page the run read.
// Whoever renames or links names in the page's directory or the working
// directory meanwhile, the run replaces no file but the page it read with
// no file but the temporary page it wrote.

#include <string>
#include <string_view>

#include "host/directories.h"
#include "host/files.h"
#include "support/files/channels.h"

namespace files {

class PageReplacement {
 public:
  // Right after the page is opened on channel `number` under `pageName`:
  // where the page really stands, a link resolved once and for all, which
  // file it is and how it is. Raises 70 when the name no longer leads to the
  // file just opened.
  void HoldPage(const Channels& channels, int number, std::string_view pageName);

  // Right after the temporary page is made on channel `number` under
  // `temporaryName`. Raises 70 when the name no longer leads to it.
  void HoldTemporaryPage(const Channels& channels, int number, std::string_view temporaryName);

  // The page must still be the file the run opened, unchanged since (same
  // device and file, size, modification and change time): replacing another would
  // lose whatever changed it. Raises 70 otherwise.
  void CheckPageUnchanged() const;

  // Where the page stands on the host.
  const std::string& PageHostPath() const { return pageHostPath_; }

  // Whether the temporary page holds the page's bytes, each read through the
  // file the run holds (70 when either is no longer that file).
  bool NewPageIsThePage() const;

  // The bytes of the page and of the temporary page, whole, so read.
  std::string PageBytes() const;
  std::string NewPageBytes() const;

  // The temporary page, still the file the run made, removed; the page
  // stays as it is. A delete's error numbers where it cannot be removed.
  void RemoveTemporaryPage() const;

  // Gives the temporary page the page's name, with a rename's checks and
  // error numbers (the name rules, 55 for a file open on a channel, 76 and
  // 53 for what is not there), but the page is replaced in one step: the
  // temporary page, still the file the run wrote (70 otherwise), first takes
  // the page's owner and group, its permission bits and its extended
  // attributes (70 where one cannot be carried: the new page would belong to
  // another or be open to others as the page was not); a page reached
  // through a link stays a link and its file is replaced; the page keeps its
  // host spelling. A failure raises its number before the rename and removes
  // nothing: both files stay under their names. Once the rename is made the
  // page is replaced, and the directories are only asked to go on stable
  // storage.
  void Replace(const Channels& channels, std::string_view temporaryName, std::string_view pageName);

 private:
  void CheckUnchanged() const;
  void Rename(const Channels& channels, std::string_view temporaryName, std::string_view pageName);

  // What a failure names: the page as the run named it, and where it stands.
  std::string pageName_;
  std::string pageHostPath_;
  host::DirectoryHandle pageDirectory_;
  std::string pageEntry_;
  host::EntryStatus page_;
  host::DirectoryHandle temporaryDirectory_;
  std::string temporaryEntry_;
  host::EntryStatus temporary_;
};

}  // namespace files
