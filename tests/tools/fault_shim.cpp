// Preloaded into the program under test where a fault cannot be made for
// real: host calls named in TALLYUP_TEST_FAULTS fail with the errno given.
//
//   TALLYUP_TEST_FAULTS="fsync-file=EFBIG,fsync-directory=EIO,fsetxattr:user.=EPERM"
//
// fsync-file and fsync-directory fail fsync on a handle of that kind;
// fsetxattr:PREFIX fails setting an attribute whose name starts with PREFIX
// (every attribute without a prefix). Test use only.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ErrnoName {
  const char* name;
  int value;
};
constexpr ErrnoName kErrnoNames[] = {
    {"EIO", EIO},       {"EFBIG", EFBIG},           {"ENOSPC", ENOSPC}, {"EPERM", EPERM},
    {"EACCES", EACCES}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EDQUOT", EDQUOT}, {"E2BIG", E2BIG}};

// The errno the fault named `call` (with `detail` after a colon, when the
// entry has one) asks for, or 0.
int FaultFor(const char* call, const char* detail = nullptr) {
  const char* wanted = std::getenv("TALLYUP_TEST_FAULTS");
  if (wanted == nullptr) return 0;
  std::string all(wanted);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    const std::string entry = all.substr(start, end - start);
    start = end + 1;
    const auto equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::string name = entry.substr(0, equals);
    std::string prefix;
    if (const auto colon = name.find(':'); colon != std::string::npos) {
      prefix = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
    if (name != call) continue;
    if (!prefix.empty() &&
        (detail == nullptr || std::strncmp(detail, prefix.c_str(), prefix.size()) != 0))
      continue;
    const std::string error = entry.substr(equals + 1);
    for (const ErrnoName& known : kErrnoNames) {
      if (error == known.name) return known.value;
    }
  }
  return 0;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat st {};
  const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (const int error = FaultFor(directory ? "fsync-directory" : "fsync-file")) {
    errno = error;
    return -1;
  }
  static auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (const int error = FaultFor("fsetxattr", name)) {
    errno = error;
    return -1;
  }
  static auto real = Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
  return real(fd, name, value, size, flags);
}
