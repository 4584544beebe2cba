#include "dos/lookup.h"

#include "dos/names.h"

namespace dos {

using host::Components;
using host::EntryKind;
using host::EntryStatus;
using host::EqualFolded;
using host::FoundName;
using host::Handle;
using host::HostError;
using host::JoinHostPath;
using host::Links;
using lean::View;

FoundName FindNamedEntry(Handle base, View directory, View written) {
  FoundName found = FindEntry(base, directory, written);
  const View read = EntryNameOf(written);
  if (found.spelled.empty() && !found.error.failed() && read.size() != written.size()) {
    found = FindEntry(base, directory, read);
  }
  return found;
}

HostLookup LookUp(Handle base, View start, const Components& components, size_t known) {
  HostLookup result;
  result.path = start;
  result.directoryFound = true;
  result.found = true;
  // The start, the working directory and its parents are directories as
  // they stand.
  result.kind = EntryKind::kDirectory;
  for (size_t i = 0; i < known && i < components.size(); ++i) {
    result.path = JoinHostPath(result.path, components[i]);
  }
  // Components spelled as the host spells them may be found by one status
  // call for all of them.
  if (components.size() > known + 1) {
    lean::Text exact = result.path;
    for (size_t i = known; i < components.size(); ++i) exact = JoinHostPath(exact, components[i]);
    host::EntryStatus status;
    if (host::FoundAsSpelled(base, exact, status)) {
      result.path = exact;
      result.kind = status.kind;
      result.readOnly = status.readOnly;
      return result;
    }
  }
  for (size_t i = known; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    FoundName entry;
    if (result.directoryFound) entry = FindNamedEntry(base, result.path, components[i]);
    if (entry.error.failed()) {
      result.error = entry.error;
      return result;
    }
    result.path = JoinHostPath(
        result.path, entry.spelled.empty() ? EntryNameOf(components[i]) : entry.spelled.view());
    result.kind = entry.kind;
    result.readOnly = entry.readOnly;
    if (entry.spelled.empty()) {
      result.found = false;
      if (!last) result.directoryFound = false;
    } else if (!last && entry.kind != EntryKind::kDirectory) {
      result.directoryFound = false;
      result.found = false;
    }
  }
  return result;
}

HostError FileSearch::Start(Handle base, lean::View directory, lean::View pattern,
                            const SearchRequest& request) {
  base_ = base;
  directory_ = directory;
  pattern_ = pattern;
  request_ = request;
  wildcards_ = HasWildcards(pattern);
  readWhole_ = wildcards_ || request.everyEntry;
  next_ = 0;
  pending_ = false;
  if (!readWhole_) {
    const FoundName found = FindNamedEntry(base, directory, pattern);
    if (found.error.failed()) return found.error;
    spelled_ = found.spelled;
    found_ = FoundEntry{spelled_,       found.kind, found.hidden, true,
                        found.readOnly, found.size, found.system};
    pending_ = !spelled_.empty();
    return {};
  }
  if (const HostError error = entries_.Read(base, directory_.c_str()); error.failed()) {
    return error;
  }
  named_ = entries_.size();
  if (!wildcards_) {
    // As FindNamedEntry finds a name: its own spelling, else its DOS
    // reading.
    named_ = Named(pattern_);
    const lean::View read = EntryNameOf(pattern_);
    if (named_ == entries_.size() && read.size() != pattern_.size()) named_ = Named(read);
  }
  return {};
}

size_t FileSearch::Named(lean::View name) const {
  // As FindEntry finds a name: the exact spelling, else the first match
  // whatever its case, in byte order.
  size_t named = entries_.size();
  for (size_t at = 0; at < entries_.size(); ++at) {
    const lean::View entry = entries_.name(at);
    if (entry == name) return at;
    if (named == entries_.size() && EqualFolded(entry, name)) named = at;
  }
  return named;
}

bool FileSearch::Next(FoundEntry& entry) {
  if (!readWhole_) {
    if (!pending_) return false;
    pending_ = false;
    entry = found_;
    return true;
  }
  while (next_ < entries_.size()) {
    const size_t at = next_++;
    const lean::View name = entries_.name(at);
    const bool matches = wildcards_ ? MatchesWildcard(pattern_, name) : at == named_;
    if (!matches && !request_.everyEntry) continue;
    entry.name = name;
    entry.matches = matches;
    entry.hidden = entries_.hidden(at);
    entry.system = entries_.system(at);
    Describe(at, entry);
    return true;
  }
  return false;
}

void FileSearch::Describe(size_t at, FoundEntry& entry) {
  entry.readOnly = false;
  entry.size = 0;
  const bool status = entry.matches && request_.statusOfMatches;
  if (!status && entries_.KindTold(at, entry.kind)) return;
  path_ = JoinHostPath(directory_, entry.name);
  EntryStatus read;
  if (!StatusAt(base_, path_.c_str(), Links::kFollowed, read).failed()) {
    entry.kind = read.kind;
    entry.readOnly = read.readOnly;
    entry.size = read.size;
  } else {
    // Nothing to follow to: a link that leads nowhere, or gone meanwhile.
    entry.kind = entries_.told(at) == EntryKind::kLink ? EntryKind::kLink : EntryKind::kMissing;
  }
}

}  // namespace dos
