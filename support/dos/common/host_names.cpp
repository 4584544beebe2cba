#include "support/dos/common/host_names.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/dos/common/directory_reader.h"

namespace dos {
namespace {

// Glob over one part of a name: '*' takes any run of characters, '?' one
// character or none when the part has ended.
bool MatchPart(View pattern, View text) {
  size_t p = 0, t = 0, star = View::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != View::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

struct NameParts {
  View base;
  View extension;
};

NameParts SplitExtension(View name) {
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == View::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(View text) {
  const char letter = FoldCase(text.empty() ? '\0' : text[0]);
  return text.size() >= 2 && text[1] == ':' && letter >= 'A' && letter <= 'Z';
}

}  // namespace

bool DriveExists(char letter) { return FoldCase(letter) == FoldCase(kOnlyDrive); }

int ReadWorkingDirectory(Components& components) {
  Text buffer;
  buffer.append(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return errno;
    buffer.append(buffer.size(), '\0');
  }
  components.clear();
  const View path(buffer.c_str());
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == View::npos) slash = path.size();
    if (slash > start) components.push_back(Text(path.substr(start, slash - start)));
    start = slash + 1;
  }
  return 0;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualFolded(View a, View b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool IsForbiddenInName(unsigned char c) {
  return c < 0x20 || View("\"+,:;<=>[]|").find(static_cast<char>(c)) != View::npos;
}

bool HasWildcards(View name) { return name.find_first_of("*?") != View::npos; }

bool MatchesWildcard(View pattern, View name) {
  if (pattern == "*.*") return true;
  const NameParts patternParts = SplitExtension(pattern);
  const NameParts nameParts = SplitExtension(name);
  const bool patternHasDot = pattern.find('.', 1) != View::npos;
  if (!patternHasDot) return nameParts.extension.empty() && MatchPart(pattern, name);
  return MatchPart(patternParts.base, nameParts.base) &&
         MatchPart(patternParts.extension, nameParts.extension);
}

EntryInfo Inspect(const Text& hostPath) {
  EntryInfo info;
  const size_t slash = hostPath.rfind('/');
  info.name = slash == Text::npos ? hostPath : hostPath.substr(slash + 1);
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

bool IsRelativeLongPath(View text) {
  const View rest = HasDrive(text) ? text.substr(2) : text;
  return rest.empty() || !IsSeparator(rest.front());
}

LongPath ParseLongPath(View text, const Components& workingDirectory) {
  LongPath path;
  View rest = text;
  if (HasDrive(text)) {
    path.otherDrive = !DriveExists(text[0]);
    rest.remove_prefix(2);
  }
  if (rest.empty() || !IsSeparator(rest.front())) {
    path.components = workingDirectory;
    path.fromWorkingDirectory = workingDirectory.size();
  }
  path.endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const View component = rest.substr(start, end - start);
    if (component == "..") {
      if (path.components.empty()) {
        path.aboveRoot = true;
      } else {
        path.components.pop_back();
        if (path.fromWorkingDirectory > path.components.size())
          path.fromWorkingDirectory = path.components.size();
      }
    } else if (!component.empty() && component != ".") {
      path.components.push_back(Text(component));
    }
    start = end + 1;
  }
  return path;
}

Text JoinHostPath(View directory, View name) {
  Text path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

Text ParentOfHostPath(View path) {
  const size_t slash = path.rfind('/');
  if (slash == View::npos) return Text(".");
  if (slash == 0) return Text("/");
  return Text(path.substr(0, slash));
}

View LastComponentOfHostPath(View path) { return path.substr(path.rfind('/') + 1); }

Text FindEntry(const Text& directory, View name) {
  struct stat st {};
  if (lstat(JoinHostPath(directory, name).c_str(), &st) == 0) return Text(name);
  DirectoryReader reader(directory.c_str());
  Text best;
  View candidate;
  unsigned char type = DT_UNKNOWN;
  while (reader.Next(candidate, type)) {
    if (candidate == "." || candidate == "..") continue;
    if (EqualFolded(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

HostLookup LookUp(const Components& components, size_t known) {
  HostLookup result{Text("/"), true, true};
  for (size_t i = 0; i < known && i < components.size(); ++i) {
    result.path = JoinHostPath(result.path, components[i]);
  }
  for (size_t i = known; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    Text spelled;
    if (result.directoryFound) spelled = FindEntry(result.path, components[i]);
    result.path = JoinHostPath(result.path, spelled.empty() ? components[i] : spelled);
    if (spelled.empty()) {
      result.found = false;
      if (!last) result.directoryFound = false;
    } else if (!last && Inspect(result.path).kind != EntryKind::kDirectory) {
      result.directoryFound = false;
      result.found = false;
    }
  }
  return result;
}

int ReadDirectory(const Text& directory, bool withKinds, List<EntryInfo>& entries) {
  entries.clear();
  DirectoryReader reader(directory.c_str());
  if (reader.error() != 0) return reader.error();
  View name;
  unsigned char type = DT_UNKNOWN;
  while (reader.Next(name, type)) {
    if (name == "." || name == "..") continue;
    EntryInfo info;
    info.name = name;
    info.hidden = IsHiddenName(name);
    if (withKinds || type == DT_UNKNOWN || type == DT_LNK) {
      const EntryInfo inspected = Inspect(JoinHostPath(directory, name));
      info.kind = inspected.kind;
      info.readOnly = inspected.readOnly;
    } else {
      info.kind = KindOfMode(DTTOIF(type));
    }
    entries.push_back(lean::Move(info));
  }
  lean::Sort(entries, [](const EntryInfo& a, const EntryInfo& b) { return a.name < b.name; });
  return 0;
}

}  // namespace dos
