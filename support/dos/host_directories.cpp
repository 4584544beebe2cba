#include "support/dos/host_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/dos/dos_error.h"

namespace dos {
namespace {

// A directory's entries, read through a handle opened under `base`.
class EntriesAt {
 public:
  EntriesAt(int base, const std::string& directory) {
    int handle;
    do {
      handle = openat(base, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
      error_ = errno;
      return;
    }
    stream_ = fdopendir(handle);
    if (stream_ == nullptr) {
      error_ = errno;
      close(handle);
    }
  }
  ~EntriesAt() {
    if (stream_ != nullptr) closedir(stream_);
  }
  EntriesAt(const EntriesAt&) = delete;
  EntriesAt& operator=(const EntriesAt&) = delete;

  int error() const { return error_; }
  // The next name, "." and ".." left out; nullptr after the last.
  const char* Next() {
    if (stream_ == nullptr) return nullptr;
    while (const dirent* entry = readdir(stream_)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") return entry->d_name;
    }
    return nullptr;
  }

 private:
  DIR* stream_ = nullptr;
  int error_ = 0;
};

bool IsHandleLimit(int err) { return err == EMFILE || err == ENFILE; }

std::string FindEntryAt(int base, const std::string& directory, std::string_view name) {
  struct stat st {};
  if (fstatat(base, JoinPathAt(directory, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return std::string(name);
  }
  EntriesAt entries(base, directory);
  if (IsHandleLimit(entries.error())) ThrowErrno(entries.error());
  std::string best;
  while (const char* candidate = entries.Next()) {
    const std::string_view spelled(candidate);
    if (EqualFolded(spelled, name) && (best.empty() || spelled < best)) best = spelled;
  }
  return best;
}

}  // namespace

std::vector<std::string> CurrentDirectoryComponents() {
  Components components;
  if (const int error = ReadWorkingDirectory(components)) ThrowErrno(error);
  return std::vector<std::string>(components.begin(), components.end());
}

std::string JoinPathAt(std::string_view directory, std::string_view name) {
  if (directory.empty() || directory == ".") return std::string(name);
  std::string path(directory);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

EntryInfo InspectAt(int base, const std::string& path) {
  EntryInfo info;
  info.name = Text(LastComponentOfHostPath(path));
  info.hidden = IsHiddenName(info.name);
  struct stat st {};
  if (fstatat(base, path.c_str(), &st, 0) == 0) {
    info.kind = KindOfMode(st.st_mode);
    info.readOnly = !OwnerMayWrite(st.st_mode);
  } else if (fstatat(base, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    info.kind = EntryKind::kOther;
  }
  return info;
}

PathAt LookUpAt(int base, const std::string& start, const std::vector<std::string>& components) {
  PathAt result{start, true, true};
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::string spelled;
    if (result.directoryFound) spelled = FindEntryAt(base, result.path, components[i]);
    result.path = JoinPathAt(result.path, spelled.empty() ? components[i] : spelled);
    if (spelled.empty()) {
      result.found = false;
      if (!last) result.directoryFound = false;
    } else if (!last && InspectAt(base, result.path).kind != EntryKind::kDirectory) {
      result.directoryFound = false;
      result.found = false;
    }
  }
  return result;
}

std::vector<EntryInfo> ListDirectoryAt(int base, const std::string& directory) {
  EntriesAt entries(base, directory);
  if (entries.error() != 0) ThrowErrno(entries.error());
  std::vector<EntryInfo> listed;
  while (const char* name = entries.Next()) {
    listed.push_back(InspectAt(base, JoinPathAt(directory, name)));
  }
  std::sort(listed.begin(), listed.end(),
            [](const EntryInfo& a, const EntryInfo& b) { return a.name < b.name; });
  return listed;
}

}  // namespace dos
