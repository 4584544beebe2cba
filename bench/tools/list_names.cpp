// The least a bare listing of one directory can do, the yardstick of
// `tallycmd /C "dir/b DIRECTORY >OUTPUT"`: the directory read whole with
// getdents64, its files and subdirectories sorted by name in byte order,
// hidden names left out, every byte no DOS name holds written as '_', one
// line per name with CR LF, into OUTPUT in 64 KiB writes. A link or an entry
// of unknown type is looked at with stat, as the interpreter does.
//
//   list_names DIRECTORY OUTPUT

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool Forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("\"+,:;<=>[]|*?\\/", c) != nullptr;
}

bool Listed(const std::string& directory, const char* name, unsigned char type) {
  if (type == DT_REG || type == DT_DIR) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat st {};
  const std::string path = directory + "/" + name;
  return stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: list_names DIRECTORY OUTPUT\n");
    return 2;
  }
  const std::string directory = argv[1];
  const int handle = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::string names;  // each name and its NUL
  std::vector<std::size_t> starts;
  static char records[32 * 1024];
  for (;;) {
    const long got = syscall(SYS_getdents64, handle, records, sizeof records);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* record = reinterpret_cast<const dirent64*>(records + at);
      at += record->d_reclen;
      if (record->d_name[0] == '.') continue;  // ".", ".." and hidden names
      if (!Listed(directory, record->d_name, record->d_type)) continue;
      starts.push_back(names.size());
      names.append(record->d_name);
      names.push_back('\0');
    }
  }
  close(handle);
  std::vector<std::string_view> sorted;
  sorted.reserve(starts.size());
  for (const std::size_t start : starts) sorted.emplace_back(names.data() + start);
  std::sort(sorted.begin(), sorted.end());

  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::string buffer;
  auto flush = [&] {
    if (write(out, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) {
      std::perror(argv[2]);
      _exit(1);
    }
    buffer.clear();
  };
  for (const std::string_view name : sorted) {
    for (const char c : name) buffer.push_back(Forbidden(static_cast<unsigned char>(c)) ? '_' : c);
    buffer.append("\r\n");
    if (buffer.size() >= 64 * 1024) flush();
  }
  flush();
  close(out);
  return 0;
}
