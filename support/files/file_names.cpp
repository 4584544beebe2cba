#include "support/files/file_names.h"

#include "support/dos/dos_error.h"
#include "support/dos/host_directories.h"
#include "support/errors/failure_tables.h"
#include "support/errors/raise.h"

namespace files {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
// A long name without a dot gets a dot before its ninth character and keeps
// four characters after it in the full name.
constexpr std::size_t kSplitExtensionLength = 4;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = dos::FoldCase(c);
  return folded;
}

[[noreturn]] void BadName() { errors::RaiseError(errors::kBadFileName); }

// One component the program gave, cut to eight and three.
NameComponent ShortenComponent(std::string_view piece) {
  if (piece.front() == '.') BadName();  // "...", ".x", "..x"
  std::string_view base = piece;
  std::string_view extension;
  bool dotted = false;
  // The host keeps no more than three characters after the dot, as DOS stores it.
  std::string_view hostExtension;
  if (const auto dot = piece.find('.'); dot != std::string_view::npos) {
    if (piece.find('.', dot + 1) != std::string_view::npos) BadName();
    base = piece.substr(0, dot);
    if (base.size() > kBaseLength) BadName();
    extension = piece.substr(dot + 1, kExtensionLength);
    hostExtension = extension;
    dotted = true;
  } else if (piece.size() > kBaseLength) {
    base = piece.substr(0, kBaseLength);
    extension = piece.substr(kBaseLength, kSplitExtensionLength);
    hostExtension = piece.substr(kBaseLength, kExtensionLength);
    dotted = true;
  }
  NameComponent component;
  component.own = std::string(base);
  component.dos = Folded(base);
  // "NAME." is the file NAME.
  if (dotted && !extension.empty()) {
    component.dos += '.';
    component.dos += Folded(extension);
    component.own += '.';
    component.own += hostExtension;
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

DosName ApplyNameRules(std::string_view name,
                       const std::function<std::vector<std::string>()>& workingDirectory) {
  DosName result;
  std::string_view rest = name;
  result.drive = dos::kOnlyDrive;
  if (name.size() >= 2 && name[1] == ':') {
    result.drive = dos::FoldCase(name[0]);
    rest = name.substr(2);
  }
  const bool fromRoot = !rest.empty() && IsSeparator(rest.front());
  result.fromRoot = fromRoot;
  if (!fromRoot) {
    if (!dos::DriveExists(result.drive)) errors::RaiseError(errors::kDeviceUnavailable);
    std::vector<std::string> directory;
    try {
      directory = workingDirectory();
    } catch (const dos::DosError&) {
      errors::RaiseError(errors::kDeviceUnavailable);
    }
    for (auto& component : directory) {
      result.components.push_back({Folded(component), std::move(component), true});
    }
  }
  for (const char c : rest) {
    if (dos::IsForbiddenInName(static_cast<unsigned char>(c))) BadName();
  }
  // A name that ends at a separator names a directory, never a file.
  if (rest.empty() || IsSeparator(rest.back())) BadName();

  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view piece = rest.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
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
      fromRoot ? result.fullName.size() : 3 + Joined(result.components, true).size();
  if (counted > kMaxFullName) BadName();
  return result;
}

namespace {

// A lookup stops only where a directory cannot be opened for want of
// handles: too many files, as at any open.
dos::PathAt LookUpAt(int base, const std::string& start, const std::vector<std::string>& added) {
  try {
    return dos::LookUpAt(base, start, added);
  } catch (const dos::DosError& error) {
    errors::RaiseError(errors::IsHandleLimit(error.failure) ? errors::kTooManyFiles
                                                            : errors::kFileNotFound);
  }
}

}  // namespace

ResolvedName MakeFullName(std::string_view name, int base) {
  const DosName dosName = ApplyNameRules(name, dos::CurrentDirectoryComponents);
  ResolvedName resolved;
  if (!dos::DriveExists(dosName.drive)) errors::RaiseError(errors::kDeviceUnavailable);
  resolved.fullName = dosName.fullName;
  resolved.wildcards = dosName.wildcards;
  resolved.base = base;
  resolved.dosDirectory = std::string(1, dosName.drive) + ":\\";
  // Only what the name adds is looked up: the working directory's own
  // components are where the handle stands.
  std::string start = dosName.fromRoot ? "/" : ".";
  for (std::size_t i = 0; i < dosName.climbs; ++i) start = dos::JoinPathAt(start, "..");
  std::vector<std::string> added;
  for (std::size_t i = 0; i + 1 < dosName.components.size(); ++i) {
    if (!dosName.components[i].fromHost) added.push_back(dosName.components[i].own);
    resolved.dosDirectory += dosName.components[i].dos + "\\";
  }
  const std::string& last = dosName.components.back().own;
  if (resolved.wildcards) {
    const dos::PathAt lookup = LookUpAt(base, start, added);
    resolved.hostDirectory = lookup.path;
    resolved.directoryFound = lookup.directoryFound && lookup.found &&
                              dos::InspectAt(base, lookup.path).kind == dos::EntryKind::kDirectory;
    resolved.lastComponent = last;
    resolved.hostPath = dos::JoinPathAt(lookup.path, last);
    return resolved;
  }
  // The working directory itself, or one above it: no component is added.
  if (dosName.components.back().fromHost) {
    resolved.hostPath = start;
    resolved.directoryFound = true;
    resolved.found = true;
    resolved.hostDirectory = dos::ParentOfHostPath(start);
    resolved.lastComponent = std::string(dos::LastComponentOfHostPath(start));
    return resolved;
  }
  added.push_back(last);
  const dos::PathAt lookup = LookUpAt(base, start, added);
  resolved.hostPath = lookup.path;
  resolved.directoryFound = lookup.directoryFound;
  resolved.found = lookup.found;
  resolved.hostDirectory = dos::ParentOfHostPath(lookup.path);
  resolved.lastComponent = std::string(dos::LastComponentOfHostPath(lookup.path));
  return resolved;
}

bool NameIsTaken(std::string_view name, int base) {
  const ResolvedName resolved = MakeFullName(name, base);
  return !resolved.wildcards && resolved.found;
}

}  // namespace files
