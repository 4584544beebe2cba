#include <errno.h>
#include <unistd.h>

#include "host/directories.h"
#include "host/files.h"
#include "host/names.h"
#include "host/posix.h"

namespace host {

namespace {

using lean::Text;
using lean::View;

constexpr char kOnlyDrive = 'C';

}  // namespace

char CurrentDrive() { return kOnlyDrive; }

bool DriveExists(char letter) { return FoldCase(letter) == kOnlyDrive; }

bool IsPathSeparator(char c) { return c == '/'; }

View DosRootOf(View hostPath, View& rest) {
  rest = hostPath;
  return "C:";
}

View RootPath(char) { return "/"; }

Text JoinHostPath(View directory, View name) {
  if (directory.empty() || directory == ".") return Text(name);
  Text path;
  path.reserve(directory.size() + 1 + name.size());
  path += directory;
  if (path.back() != '/') path += '/';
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

Text HostPathOf(char drive, const Components& components) {
  Text path(RootPath(drive));
  for (const Text& component : components) path = JoinHostPath(path, component);
  return path;
}

HostError ReadCurrentDirectory(Text& path) {
  // Most paths fit a few hundred bytes; a longer one gets the room the host
  // asks for. A page of stack would cost a start of the interpreter a page
  // fault.
  char shortPath[256];
  if (getcwd(shortPath, sizeof shortPath) != nullptr) {
    path = View(shortPath);
    return {};
  }
  if (errno != ERANGE) return LastHostError();
  Text room;
  room.append(4 * sizeof shortPath, '\0');
  while (getcwd(room.data(), room.size()) == nullptr) {
    if (errno != ERANGE) return LastHostError();
    room.append(room.size(), '\0');
  }
  path = View(room.c_str());
  return {};
}

// The one drive's current directory is the working directory.
HostError ReadCurrentDirectory(char, Components& components) {
  Text buffer;
  if (const HostError error = ReadCurrentDirectory(buffer); error.failed()) return error;
  components.clear();
  const View path = buffer;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == View::npos) slash = path.size();
    if (slash > start) components.push_back(Text(path.substr(start, slash - start)));
    start = slash + 1;
  }
  return {};
}

HostError ChangeCurrentDirectory(const char* path) {
  if (chdir(path) != 0) return LastHostError();
  return {};
}

namespace {

using lean::Text;
using lean::View;

// Looking up one spelling costs about as much as reading this many bytes of
// a directory's entries (ext4, tmpfs): a directory larger than a name's
// spellings times this is asked for each spelling instead of being read.
constexpr uint64_t kBytesPerSpelling = 64;
// A name with more letters than this has too many spellings to ask for.
constexpr size_t kMostLettersAskedFor = 10;

// An entry whose own status is `own`: a link is followed to what it leads
// to, and one that leads nowhere (or round in a loop) is still an entry of
// that name.
void Describe(Handle base, const char* path, const EntryStatus& own, FoundName& found) {
  EntryStatus status = own;
  if (own.kind == EntryKind::kLink && StatusAt(base, path, Links::kFollowed, status).failed()) {
    found.kind = EntryKind::kLink;
    return;
  }
  found.kind = status.kind;
  found.readOnly = status.readOnly;
  found.size = status.size;
}

bool Describe(Handle base, const Text& path, FoundName& found) {
  EntryStatus own;
  if (StatusAt(base, path.c_str(), Links::kNotFollowed, own).failed()) return false;
  Describe(base, path.c_str(), own, found);
  return true;
}

// The bytes that ASCII case folding changes, in one case or the other.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

size_t LettersIn(View name) {
  size_t letters = 0;
  for (const char c : name) letters += IsLetter(c) ? 1 : 0;
  return letters;
}

// The spelling of `name` whose letters are lower case where `lower` has its
// bits set, the first letter's the highest: counting `lower` up from 0
// gives the spellings in byte order, upper case coming first.
void Spell(View name, size_t letters, uint32_t lower, Text& spelling) {
  size_t letter = 0;
  for (size_t at = 0; at < name.size(); ++at) {
    char c = name[at];
    if (IsLetter(c)) {
      const bool small = ((lower >> (letters - 1 - letter)) & 1) != 0;
      c = small ? static_cast<char>(c | 0x20) : FoldCase(c);
      ++letter;
    }
    spelling[at] = c;
  }
}

enum class Asked { kAnswered, kUnsure };

// Every other spelling of `name` asked for in turn, in byte order, under
// the directory `directory` holds; the first that stands is the match, as
// it is among the directory's names. Unsure when the host answers anything
// but "no such entry".
Asked AskForSpellings(Handle directory, View name, size_t letters, FoundName& found) {
  Text spelling(name);
  const uint32_t spellings = uint32_t{1} << letters;
  for (uint32_t lower = 0; lower < spellings; ++lower) {
    Spell(name, letters, lower, spelling);
    if (spelling == name) continue;  // asked for first
    EntryStatus own;
    const HostError error = StatusAt(directory, spelling.c_str(), Links::kNotFollowed, own);
    if (error.failed()) {
      if (error.code == ENOENT) continue;
      return Asked::kUnsure;
    }
    found.spelled = spelling;
    Describe(directory, spelling.c_str(), own, found);
    return Asked::kAnswered;
  }
  return Asked::kAnswered;
}

// A name whose exact spelling is missing from a directory that holds many
// names is looked for by its other spellings, which costs the same whatever
// else the directory holds; false when the directory is to be read
// instead.
bool FoundBySpellings(Handle base, const Text& directory, View name, FoundName& found) {
  const size_t letters = LettersIn(name);
  if (letters == 0) return true;  // no other spelling
  if (letters > kMostLettersAskedFor) return false;
  EntryStatus status;
  if (StatusAt(base, directory.c_str(), Links::kFollowed, status).failed() ||
      status.kind != EntryKind::kDirectory ||
      status.size < (uint64_t{1} << letters) * kBytesPerSpelling) {
    return false;
  }
  if (directory == ".") return AskForSpellings(base, name, letters, found) == Asked::kAnswered;
  // Held once, so that no spelling walks the directory's whole path again.
  const Opened held = OpenDirectory(base, directory.c_str(), DirectoryUse::kNaming);
  if (!held.handle.open()) return false;
  const Asked asked = AskForSpellings(held.handle, name, letters, found);
  CloseHandle(held.handle);
  if (asked == Asked::kAnswered) return true;
  found = FoundName{};
  return false;
}

// Among the directory's names: the first match in byte order. Out of
// line, so that a lookup that finds its exact spelling does not take the
// reader's page of stack, which a start of the interpreter would pay for
// with a page fault.
__attribute__((noinline)) void FindAmongNames(Handle base, View directory, View name,
                                              FoundName& found) {
  const Text directoryPath(directory.empty() ? View(".") : directory);
  DirectoryReader reader(base, directoryPath.c_str());
  if (OutOfHandles(reader.error())) {
    found.error = reader.error();
    return;
  }
  ToldEntry told;
  while (reader.Next(told)) {
    const View candidate = told.name;
    if (candidate == "." || candidate == "..") continue;
    if (EqualFolded(candidate, name) && (found.spelled.empty() || candidate < found.spelled)) {
      found.spelled = candidate;
    }
  }
  if (!found.spelled.empty() && !Describe(base, JoinHostPath(directory, found.spelled), found)) {
    found.kind = EntryKind::kMissing;  // gone meanwhile: the spelling is kept all the same
  }
}

// The entry that `name` matches in `directory`, as the host spells it.
void FindSpelling(Handle base, View directory, View name, FoundName& found) {
  // The exact spelling first: one status call where the name is as given.
  const Text exactPath = JoinHostPath(directory, name);
  EntryStatus own;
  const HostError exact = StatusAt(base, exactPath.c_str(), Links::kNotFollowed, own);
  if (!exact.failed()) {
    found.spelled = name;
    Describe(base, exactPath.c_str(), own, found);
    return;
  }
  // Only "no such entry" says that the directory was searched and the
  // spelling is not there.
  if (exact.code == ENOENT &&
      FoundBySpellings(base, Text(directory.empty() ? View(".") : directory), name, found)) {
    return;
  }
  FindAmongNames(base, directory, name, found);
}

}  // namespace

FoundName FindEntry(Handle base, View directory, View name) {
  FoundName found;
  FindSpelling(base, directory, name, found);
  found.hidden = IsHiddenName(found.spelled);
  return found;
}

bool FoundAsSpelled(Handle base, const Text& path, EntryStatus& status) {
  // On this host a path that stands is spelled as the host spells it: each
  // component exists, and an exact spelling wins.
  return !StatusAt(base, path.c_str(), Links::kFollowed, status).failed();
}

}  // namespace host
