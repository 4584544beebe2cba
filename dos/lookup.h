#pragma once

// DOS names found on the host. A written component, or a path of them, is
// looked up whatever its case (FindEntry, host/names.h), with DOS's
// reading of a trailing dot where no entry has the spelling. And the one
// search for the entries a name stands for in one directory: the entry of
// that name, or the matches of a wildcard. The program's deletes, and the
// interpreter's DEL, IF EXIST and DIR all find their files here; each
// decides itself which kinds count.

#include <stddef.h>
#include <stdint.h>

#include "host/directories.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/names.h"
#include "support/lean/text.h"

namespace dos {

// The entry a written component stands for: the one its own spelling finds
// (FindEntry), else the one its DOS reading finds (EntryNameOf: "readme."
// is readme). A name that exists as spelled is that name: on a host whose
// names may end in dots, "apache." and "apache" are two entries.
host::FoundName FindNamedEntry(host::Handle base, lean::View directory, lean::View written);

// A path of components looked up one after the other from `start` (a host
// path under `base`: ".", "../..", the root), each as FindNamedEntry finds
// it, except the first `known` ones: those are the working directory's (or
// its parents'), which exist as the host spells them. A component that
// matches nothing takes its DOS reading into the path.
struct HostLookup {
  lean::Text path;              // from `start`: found components in the host's spelling
  bool directoryFound = false;  // every component but the last is a directory
  bool found = false;           // the last component exists
  // The last component, as FindEntry tells it (kDirectory for the start
  // itself when there are no components).
  host::EntryKind kind = host::EntryKind::kMissing;
  bool readOnly = false;
  host::HostError error;  // a directory that could not be read for want of handles
};
HostLookup LookUp(host::Handle base, lean::View start, const host::Components& components,
                  size_t known = 0);

struct FoundEntry {
  lean::View name;  // as the host spells it; valid until the search starts again or ends
  // Links followed; kLink for a link that leads nowhere.
  host::EntryKind kind = host::EntryKind::kMissing;
  bool hidden = false;  // a name that begins with '.' on POSIX, the attribute on Windows
  // The pattern stands for it; only with `everyEntry` does an entry come
  // that it does not stand for.
  bool matches = true;
  // Read with the status of the entries the pattern stands for: for a name
  // without wildcards always, otherwise only when the request asks for it.
  bool readOnly = false;
  uint64_t size = 0;
  // The system attribute, which only Windows has.
  bool system = false;
};

struct SearchRequest {
  // Every entry of the directory comes, each with its kind and whether the
  // pattern stands for it: a walk through a tree needs the directories
  // among them.
  bool everyEntry = false;
  // The read-only flag and the size of each entry the pattern stands for:
  // a status call each, where the kind alone would often need none.
  bool statusOfMatches = false;
};

class FileSearch {
 public:
  // Looks in the directory `directory` names under `base` for `pattern`: a
  // name (found as FindNamedEntry finds it) or a wildcard. A failure to read the
  // directory is answered (a name then has no match), a directory that
  // cannot be read for want of handles too.
  host::HostError Start(host::Handle base, lean::View directory, lean::View pattern,
                        const SearchRequest& request = {});

  // The next entry in byte order of the names; false after the last.
  bool Next(FoundEntry& entry);

 private:
  void Describe(size_t at, FoundEntry& entry);
  // The place of the entry `name` finds among those read, or size().
  size_t Named(lean::View name) const;

  host::Handle base_;
  lean::Text directory_;
  lean::Text pattern_;
  SearchRequest request_;
  bool wildcards_ = false;
  bool readWhole_ = false;  // the directory is read, not only the name looked up
  host::SortedDirectory entries_;
  size_t next_ = 0;
  size_t named_ = 0;  // read whole for a name: the entry it finds, or size()
  // Looked up alone: the name's one entry.
  lean::Text spelled_;
  FoundEntry found_;
  bool pending_ = false;
  lean::Text path_;  // room for an entry's host path
};

}  // namespace dos
