#include "support/files/file_names.h"

#include "dos/failures.h"
#include "dos/lookup.h"
#include "dos/names.h"
#include "host/names.h"
#include "support/errors/raise.h"

namespace files {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
// A long name without a dot gets a dot before its ninth character and keeps
// four characters after it in the full name.
constexpr std::size_t kSplitExtensionLength = 4;

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = host::FoldCase(c);
  return folded;
}

[[noreturn]] void BadName() { errors::RaiseError(errors::kBadFileName); }

// One component the program gave, cut to eight and three.
NameComponent ShortenComponent(std::string_view piece) {
  if (piece.front() == '.') BadName();  // "...", ".x", "..x"
  const dos::NameParts parts = dos::SplitExtension(piece);
  std::string_view base = parts.base;
  std::string_view extension;
  bool dotted = parts.dotted;
  // The host keeps no more than three characters after the dot, as DOS stores it.
  std::string_view hostExtension;
  if (dotted) {
    if (base.find('.') != std::string_view::npos) BadName();  // one dot in a name
    if (base.size() > kBaseLength) BadName();
    extension = std::string_view(parts.extension).substr(0, kExtensionLength);
    hostExtension = extension;
  } else if (piece.size() > kBaseLength) {
    base = piece.substr(0, kBaseLength);
    extension = piece.substr(kBaseLength, kSplitExtensionLength);
    hostExtension = piece.substr(kBaseLength, kExtensionLength);
    dotted = true;
  }
  NameComponent component;
  component.own = std::string(base);
  component.dos = Folded(base);
  // "NAME." is the file NAME; on the host it is looked for as written first
  // (a host's name may end in a dot), and NAME where nothing has a dot there.
  if (dotted && !extension.empty()) {
    component.dos += '.';
    component.dos += Folded(extension);
    component.own += '.';
    component.own += hostExtension;
  } else if (dotted && parts.dotted) {
    component.own += '.';
  }
  return component;
}

std::string Joined(const std::vector<NameComponent>& components, bool programsOnly) {
  std::string joined;
  bool first = true;
  for (const auto& component : components) {
    if (programsOnly && component.fromHost) continue;
    if (!first) joined += '\\';
    joined += component.dos;
    first = false;
  }
  return joined;
}

}  // namespace

DosName ApplyNameRules(
    std::string_view name,
    const std::function<std::optional<std::vector<std::string>>()>& workingDirectory) {
  const dos::WrittenName written = dos::ParseWrittenName(name);
  DosName result;
  result.drive = written.driveGiven ? written.drive : host::CurrentDrive();
  result.fromRoot = written.fromRoot;
  if (!written.fromRoot) {
    if (!host::DriveExists(result.drive)) errors::RaiseError(errors::kDeviceUnavailable);
    std::optional<std::vector<std::string>> told = workingDirectory();
    if (!told) errors::RaiseError(errors::kDeviceUnavailable);
    std::vector<std::string>& directory = *told;
    result.components.reserve(directory.size() + written.components.size());
    for (auto& component : directory) {
      result.components.push_back({Folded(component), std::move(component), true});
    }
  }
  for (const lean::View component : written.components) {
    for (const char c : component) {
      if (dos::IsForbiddenInName(static_cast<unsigned char>(c))) BadName();
    }
  }
  // A name that ends at a separator, or a drive alone, names a directory,
  // never a file.
  if ((!written.fromRoot && written.components.empty()) || written.endsWithSeparator) BadName();

  for (const lean::View piece : written.components) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (result.components.empty()) BadName();
      if (result.components.back().fromHost) ++result.climbs;
      result.components.pop_back();
      continue;
    }
    result.components.push_back(ShortenComponent(piece));
  }
  if (result.components.empty()) BadName();

  const NameComponent& last = result.components.back();
  result.wildcards = !last.fromHost && dos::HasWildcards(last.dos);
  result.fullName = std::string(1, result.drive) + ":\\" + Joined(result.components, false);
  // The working directory is the host's affair: only what the name adds counts.
  const std::size_t counted =
      result.fromRoot ? result.fullName.size() : 3 + Joined(result.components, true).size();
  if (counted > kMaxFullName) BadName();
  return result;
}

namespace {

// A lookup stops only where a directory cannot be opened for want of
// handles: too many files, as at any open.
dos::HostLookup LookUpAt(host::Handle base, const std::string& start,
                         const std::vector<std::string>& added) {
  dos::HostLookup lookup = dos::LookUp(base, start, host::Components(added));
  if (lookup.error.failed()) {
    const dos::Failure failure = dos::FailureOf(lookup.error);
    if (dos::IsHandleLimit(failure)) errors::RaiseHostFailure(errors::kTooManyFiles, failure);
    errors::RaiseError(errors::kFileNotFound);
  }
  return lookup;
}

}  // namespace

ResolvedName MakeFullName(std::string_view name, host::Handle base) {
  const char drive = dos::WrittenDrive(name);
  const DosName dosName =
      ApplyNameRules(name, [drive]() -> std::optional<std::vector<std::string>> {
        host::Components components;
        if (host::ReadCurrentDirectory(drive, components).failed()) return std::nullopt;
        return std::vector<std::string>(components.begin(), components.end());
      });
  ResolvedName resolved;
  if (!host::DriveExists(dosName.drive)) errors::RaiseError(errors::kDeviceUnavailable);
  resolved.fullName = dosName.fullName;
  resolved.wildcards = dosName.wildcards;
  resolved.base = base;
  resolved.dosDirectory = std::string(1, dosName.drive) + ":\\";
  // Only what the name adds is looked up: the working directory's own
  // components are where the handle stands. The current directory of
  // another drive (a host with drives of its own) is held by no handle: its
  // components are joined to the drive's root.
  const bool fromHandle = !dosName.fromRoot && dosName.drive == host::CurrentDrive();
  std::string start = fromHandle ? std::string(".") : std::string(host::RootPath(dosName.drive));
  if (fromHandle) {
    for (std::size_t i = 0; i < dosName.climbs; ++i) start = host::JoinHostPath(start, "..");
  } else if (!dosName.fromRoot) {
    for (const NameComponent& component : dosName.components) {
      if (component.fromHost) start = host::JoinHostPath(start, component.own);
    }
  }
  std::vector<std::string> added;
  for (std::size_t i = 0; i + 1 < dosName.components.size(); ++i) {
    if (!dosName.components[i].fromHost) added.push_back(dosName.components[i].own);
    resolved.dosDirectory += dosName.components[i].dos + "\\";
  }
  const std::string& last = dosName.components.back().own;
  if (resolved.wildcards) {
    const dos::HostLookup lookup = LookUpAt(base, start, added);
    resolved.hostDirectory = lookup.path;
    resolved.directoryFound =
        lookup.directoryFound && lookup.found && lookup.kind == host::EntryKind::kDirectory;
    resolved.lastComponent = last;
    resolved.hostPath = host::JoinHostPath(lookup.path, last);
    return resolved;
  }
  // The working directory itself, or one above it: no component is added.
  if (dosName.components.back().fromHost) {
    resolved.hostPath = start;
    resolved.directoryFound = true;
    resolved.found = true;
    resolved.kind = host::EntryKind::kDirectory;
    resolved.hostDirectory = host::ParentOfHostPath(start);
    resolved.lastComponent = std::string(host::LastComponentOfHostPath(start));
    return resolved;
  }
  added.push_back(last);
  const dos::HostLookup lookup = LookUpAt(base, start, added);
  resolved.hostPath = lookup.path;
  resolved.directoryFound = lookup.directoryFound;
  resolved.found = lookup.found;
  resolved.kind = lookup.found ? lookup.kind : host::EntryKind::kMissing;
  resolved.hostDirectory = host::ParentOfHostPath(lookup.path);
  resolved.lastComponent = std::string(host::LastComponentOfHostPath(lookup.path));
  return resolved;
}

bool NameIsTaken(std::string_view name, host::Handle base) {
  const ResolvedName resolved = MakeFullName(name, base);
  return !resolved.wildcards && resolved.found;
}

}  // namespace files
