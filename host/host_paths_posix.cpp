#include <errno.h>
#include <unistd.h>

#include "host/host_handle_posix.h"
#include "host/host_paths.h"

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

}  // namespace host
