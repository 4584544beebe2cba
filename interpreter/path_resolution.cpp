#include "interpreter/path_resolution.h"

#include "dos/failures.h"
#include "dos/lookup.h"
#include "dos/names.h"
#include "host/names.h"

namespace tallycmd {

const host::Components* CurrentDirectory::Components(char drive) {
  if (!read_ || drive != drive_) {
    error_ = host::ReadCurrentDirectory(drive, components_);
    drive_ = drive;
    read_ = true;
  }
  return error_.failed() ? nullptr : &components_;
}

host::HostError ResolvePath(View text, CurrentDirectory& currentDirectory, ReachedPath& reached) {
  reached = ReachedPath{};
  reached.path = dos::ParseLongPath(text, {});
  if (!dos::IsRelativeLongPath(text)) {
    reached.start = host::RootPath(reached.path.drive);
    reached.fromRoot = true;
    return {};
  }
  const char drive = dos::WrittenDrive(text);
  const bool currentDrive = drive == host::CurrentDrive();
  // A working directory that is gone (removed meanwhile) names nothing,
  // whatever is below it.
  const host::Components* components = currentDirectory.Components(drive);
  if (components == nullptr) {
    reached = ReachedPath{};
    return currentDirectory.error();
  }
  // Below the working directory: what the host calls it is no concern.
  if (currentDrive && !reached.path.aboveRoot && !reached.path.components.empty()) return {};
  reached.path = dos::ParseLongPath(text, *components);
  reached.known = reached.path.fromWorkingDirectory;
  if (!currentDrive) {
    // Another drive's current directory is not the process's.
    reached.start = host::RootPath(reached.path.drive);
    reached.fromRoot = true;
    return {};
  }
  for (size_t i = reached.known; i < components->size(); ++i) {
    reached.start = host::JoinHostPath(reached.start, "..");
  }
  return {};
}

Message ResolvePathOnDrive(View text, CurrentDirectory& currentDirectory, ReachedPath& reached) {
  if (const host::HostError error = ResolvePath(text, currentDirectory, reached); error.failed()) {
    return MessageOf(dos::FailureOf(error), HostOperation::kFinding);
  }
  return reached.path.otherDrive ? Message::kInvalidDrive : Message::kNone;
}

dos::HostLookup LookUpComponents(const ReachedPath& reached, size_t count) {
  Text start = reached.start;
  size_t known = reached.known;
  // Fewer components than the start stands for: a directory above it.
  for (; known > count; --known) start = host::JoinHostPath(start, "..");
  host::Components added;
  added.reserve(count - known);
  for (size_t i = known; i < count; ++i) added.push_back(reached.path.components[i]);
  return dos::LookUp(host::kWorkingDirectory, start, added);
}

host::HostError ShownPath(const ReachedPath& reached, const Text& found,
                          CurrentDirectory& currentDirectory, Text& shown) {
  shown = found;
  if (reached.fromRoot) return {};
  const host::Components* components = currentDirectory.Components(reached.path.drive);
  if (components == nullptr) return currentDirectory.error();
  View below = found;
  size_t climbs = 0;
  while (below == ".." || below.starts_with("../")) {
    ++climbs;
    below.remove_prefix(below.size() == 2 ? 2 : 3);
  }
  if (below == ".") below = View();
  shown = host::RootPath(reached.path.drive);
  for (size_t i = 0; i + climbs < components->size(); ++i) {
    shown = host::JoinHostPath(shown, (*components)[i]);
  }
  if (!below.empty()) shown = host::JoinHostPath(shown, below);
  return {};
}

NamedFiles FilesNamed(View name, CurrentDirectory& currentDirectory, bool readOnly) {
  NamedFiles named;
  ReachedPath reached;
  named.hostError = ResolvePath(name, currentDirectory, reached);
  const dos::LongPath& path = reached.path;
  named.otherDrive = path.otherDrive;
  if (named.hostError.failed() || path.otherDrive || path.aboveRoot || path.components.empty() ||
      path.endsWithSeparator) {
    return named;
  }
  const Text& last = path.components.back();
  const dos::HostLookup directory = LookUpComponents(reached, path.components.size() - 1);
  if (!directory.found || directory.kind != host::EntryKind::kDirectory) return named;
  dos::SearchRequest request;
  request.statusOfMatches = readOnly;
  dos::FileSearch search;
  // A directory that cannot be read holds no match.
  if (search.Start(host::kWorkingDirectory, directory.path, last, request).failed()) return named;
  dos::FoundEntry entry;
  while (search.Next(entry)) {
    if (entry.kind != host::EntryKind::kFile) continue;
    named.files.push_back({host::JoinHostPath(directory.path, entry.name), entry.hidden,
                           entry.system, entry.readOnly});
  }
  return named;
}

}  // namespace tallycmd
