// Preloaded into the program under test where a fault cannot be made for
// real: host calls named in TALLYUP_TEST_FAULTS fail with the errno given.
//
//   TALLYUP_TEST_FAULTS="fsync-file=EFBIG,fsync-directory=EIO,fsetxattr:user.=EPERM"
//
// fsync-file and fsync-directory fail fsync on a handle of that kind;
// fsetxattr:PREFIX fails setting an attribute whose name starts with PREFIX
// (every attribute without a prefix); create-new:NAME fails making a file
// exclusively (O_CREAT with O_EXCL) whose name begins with NAME, as if
// another process had just taken the name; unlinkat:NAME fails removing an
// entry whose name begins with NAME in the program itself (not in an
// interpreter it starts), so that a file the run would remove at its end
// stays to be looked at. Test use only.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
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
    {"EIO", EIO},       {"EFBIG", EFBIG},   {"ENOSPC", ENOSPC},
    {"EPERM", EPERM},   {"EACCES", EACCES}, {"EOPNOTSUPP", EOPNOTSUPP},
    {"EDQUOT", EDQUOT}, {"E2BIG", E2BIG},   {"EEXIST", EEXIST}};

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

namespace {

const char* LastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

int OpenAt(const char* real, int directory, const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    if (const int error = FaultFor("create-new", LastComponent(path))) {
      errno = error;
      return -1;
    }
  }
  using Function = int (*)(int, const char*, int, ...);
  return Real<Function>(real)(directory, path, flags, mode);
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("openat", directory, path, flags, mode);
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("openat64", directory, path, flags, mode);
}

extern "C" int unlinkat(int directory, const char* path, int flags) {
  const bool program = std::strcmp(program_invocation_short_name, "tallyup") == 0;
  if (const int error = program ? FaultFor("unlinkat", LastComponent(path)) : 0) {
    errno = error;
    return -1;
  }
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  return real(directory, path, flags);
}
