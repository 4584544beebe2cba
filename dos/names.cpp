#include "dos/names.h"

#include "host/names.h"

namespace dos {

using host::Components;
using host::CurrentDrive;
using host::DriveExists;
using host::FoldCase;

namespace {

using lean::Text;
using lean::View;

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

bool HasDrive(View text) { return text.size() >= 2 && text[1] == ':'; }

constexpr bool IsIn(const char* set, unsigned char c) {
  for (; *set != '\0'; ++set) {
    if (static_cast<unsigned char>(*set) == c) return true;
  }
  return false;
}

constexpr bool RefusedByNameRules(unsigned char c) { return c < 0x20 || IsIn("\"+,:;<=>[]|", c); }

// Besides what the name rules refuse: the wildcards, the separators, and
// DEL, which shows as nothing on a screen.
constexpr bool IsForbiddenInDosName(unsigned char c) {
  return RefusedByNameRules(c) || c == 0x7F || IsIn("*?\\/", c);
}

// The same rule for every byte, made when the system is built: a listing
// looks up each byte of every name it writes, and an interpreter that lists
// a few names would spend more on making the table than on the names.
struct ForbiddenBytes {
  constexpr ForbiddenBytes() {
    for (unsigned c = 0; c < 256; ++c)
      forbidden[c] = IsForbiddenInDosName(static_cast<unsigned char>(c));
  }
  bool operator()(char c) const { return forbidden[static_cast<unsigned char>(c)]; }
  bool forbidden[256] = {};
};
constexpr ForbiddenBytes kForbiddenBytes;

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsForbiddenInName(unsigned char c) { return RefusedByNameRules(c); }

bool HasWildcards(View name) { return name.find_first_of("*?") != View::npos; }

NameParts SplitExtension(View name) {
  const size_t dot = name.rfind('.');
  if (dot == View::npos || dot == 0) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

bool MatchesWildcard(View pattern, View name) {
  if (pattern == "*.*") return true;
  const NameParts patternParts = SplitExtension(pattern);
  const NameParts nameParts = SplitExtension(name);
  const bool patternHasDot = pattern.find('.', 1) != View::npos;
  if (!patternHasDot) return nameParts.extension.empty() && MatchPart(pattern, name);
  return MatchPart(patternParts.base, nameParts.base) &&
         MatchPart(patternParts.extension, nameParts.extension);
}

View EntryNameOf(View component) {
  if (HasWildcards(component)) return component;
  size_t end = component.size();
  while (end > 0 && component[end - 1] == '.') --end;
  return end == 0 ? component : component.substr(0, end);
}

WrittenName ParseWrittenName(View text) {
  WrittenName written;
  View rest = text;
  if (HasDrive(text)) {
    written.driveGiven = true;
    written.drive = FoldCase(text[0]);
    rest.remove_prefix(2);
  }
  written.fromRoot = !rest.empty() && IsSeparator(rest.front());
  written.endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > start) written.components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return written;
}

bool IsRelativeLongPath(View text) { return !ParseWrittenName(text).fromRoot; }

char WrittenDrive(View text) { return HasDrive(text) ? FoldCase(text[0]) : CurrentDrive(); }

LongPath ParseLongPath(View text, const Components& workingDirectory) {
  const WrittenName written = ParseWrittenName(text);
  LongPath path;
  path.drive = written.driveGiven ? written.drive : CurrentDrive();
  path.otherDrive = written.driveGiven && !DriveExists(written.drive);
  path.endsWithSeparator = written.endsWithSeparator;
  if (!written.fromRoot) {
    path.components = workingDirectory;
    path.fromWorkingDirectory = workingDirectory.size();
  }
  for (const View component : written.components) {
    if (component == ".") continue;
    if (component == "..") {
      if (path.components.empty()) {
        path.aboveRoot = true;
      } else {
        path.components.pop_back();
        if (path.fromWorkingDirectory > path.components.size())
          path.fromWorkingDirectory = path.components.size();
      }
      continue;
    }
    path.components.push_back(Text(component));
  }
  return path;
}

void MakeDosSafeName(View name, Text& safe) {
  safe.clear();
  safe.append(name);
  for (char& c : safe) {
    if (kForbiddenBytes(c)) c = '_';
  }
}

Text DosFormOf(View hostPath) {
  View rest;
  Text form(host::DosRootOf(hostPath, rest));
  const size_t root = form.size();
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = start;
    while (end < rest.size() && !host::IsPathSeparator(rest[end])) ++end;
    if (end > start) {
      form += '\\';
      form += DosSafeName(rest.substr(start, end - start));
    }
    start = end + 1;
  }
  // A drive alone stands for its root.
  if (form.size() == root && root == 2) form += '\\';
  return form;
}

Text DosSafeName(View name) {
  Text safe;
  MakeDosSafeName(name, safe);
  return safe;
}

}  // namespace dos
