#include "support/dos/common/host_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/dos/common/host_errors.h"

namespace dos {
namespace {

// Glob over one part of a name: '*' takes any run of characters, '?' one
// character or none when the part has ended.
bool MatchPart(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view text) {
  const char letter = FoldCase(text.empty() ? '\0' : text[0]);
  return text.size() >= 2 && text[1] == ':' && letter >= 'A' && letter <= 'Z';
}

}  // namespace

bool DriveExists(char letter) { return FoldCase(letter) == FoldCase(kOnlyDrive); }

std::vector<std::string> CurrentDirectoryComponents() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) ThrowErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
  std::vector<std::string> components;
  std::string_view path(buffer.c_str());
  std::size_t start = 0;
  while (start < path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) components.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

bool IsForbiddenInName(unsigned char c) {
  return c < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  const auto [patternBase, patternExt] = SplitExtension(pattern);
  const auto [nameBase, nameExt] = SplitExtension(name);
  const bool patternHasDot = pattern.find('.', 1) != std::string_view::npos;
  if (!patternHasDot) return nameExt.empty() && MatchPart(pattern, name);
  return MatchPart(patternBase, nameBase) && MatchPart(patternExt, nameExt);
}

EntryInfo Inspect(const std::string& hostPath) {
  EntryInfo info;
  const auto slash = hostPath.rfind('/');
  info.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  info.hidden = IsHiddenName(info.name);
  struct stat st {};
  if (stat(hostPath.c_str(), &st) == 0) {
    info.kind = KindOfMode(st.st_mode);
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
  } else if (lstat(hostPath.c_str(), &st) == 0) {
    info.kind = EntryKind::kOther;
  }
  return info;
}

bool IsRelativeLongPath(std::string_view text) {
  const std::string_view rest = HasDrive(text) ? text.substr(2) : text;
  return rest.empty() || !IsSeparator(rest.front());
}

LongPath ParseLongPath(std::string_view text, const std::vector<std::string>& workingDirectory) {
  LongPath path;
  std::string_view rest = text;
  if (HasDrive(text)) {
    path.otherDrive = !DriveExists(text[0]);
    rest.remove_prefix(2);
  }
  if (rest.empty() || !IsSeparator(rest.front())) path.components = workingDirectory;
  path.endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(start, end - start);
    if (component == "..") {
      if (path.components.empty()) {
        path.aboveRoot = true;
      } else {
        path.components.pop_back();
      }
    } else if (!component.empty() && component != ".") {
      path.components.emplace_back(component);
    }
    start = end + 1;
  }
  return path;
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ParentOfHostPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::optional<std::string> FindEntry(const std::string& directory, std::string_view name) {
  struct stat st {};
  if (lstat(JoinHostPath(directory, name).c_str(), &st) == 0) return std::string(name);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (EqualFolded(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  closedir(dir);
  return best;
}

HostLookup LookUp(const std::vector<std::string>& components) {
  HostLookup result{std::string(1, '/'), true, true};
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::optional<std::string> spelled;
    if (result.directoryFound) spelled = FindEntry(result.path, components[i]);
    result.path = JoinHostPath(result.path, spelled ? *spelled : components[i]);
    if (!spelled) {
      result.found = false;
      if (!last) result.directoryFound = false;
    } else if (!last && Inspect(result.path).kind != EntryKind::kDirectory) {
      result.directoryFound = false;
      result.found = false;
    }
  }
  return result;
}

std::vector<EntryInfo> ListDirectory(const std::string& directory, bool withKinds) {
  std::vector<EntryInfo> entries;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) ThrowErrno(errno);
  while (const dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    EntryInfo info;
    info.name = std::string(name);
    info.hidden = IsHiddenName(name);
    if (withKinds || entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      const EntryInfo inspected = Inspect(JoinHostPath(directory, name));
      info.kind = inspected.kind;
      info.readOnly = inspected.readOnly;
    } else {
      info.kind = KindOfMode(DTTOIF(entry->d_type));
    }
    entries.push_back(std::move(info));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const EntryInfo& a, const EntryInfo& b) { return a.name < b.name; });
  return entries;
}

}  // namespace dos
