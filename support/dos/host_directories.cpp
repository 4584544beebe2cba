#include "support/dos/host_directories.h"

#include "support/dos/dos_error.h"

namespace dos {

std::vector<std::string> CurrentDirectoryComponents() {
  Components components;
  if (const int error = ReadWorkingDirectory(components)) ThrowErrno(error);
  return std::vector<std::string>(components.begin(), components.end());
}

std::vector<EntryInfo> ListDirectory(const std::string& directory, bool withKinds) {
  List<EntryInfo> entries;
  if (const int error = ReadDirectory(directory, withKinds, entries)) ThrowErrno(error);
  std::vector<EntryInfo> listed;
  listed.reserve(entries.size());
  for (EntryInfo& entry : entries) listed.push_back(lean::Move(entry));
  return listed;
}

}  // namespace dos
