/*
 * Moves a test into a temporary directory and back, and turns a raised error into its number. It
 * also makes a directory under /dev/shm when that is another file system than the given path's.
 * Failing to enter the temporary directory throws, while a missing second file system just leaves
 * path_ empty.
 */
#include "tests/support/files/files_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/errors/raise.h"

namespace files_test {

InTempDir::InTempDir() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd");
  previous_ = buffer;
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("chdir");
}

InTempDir::~InTempDir() {
  // A destructor must not throw, and going on would run later tests in the wrong directory.
  if (chdir(previous_.c_str()) != 0) std::abort();
}

void InTempDir::Write(const std::string& name, const std::string& bytes) const {
  test_tools::WriteFile(Path(name), bytes);
}

std::string InTempDir::Read(const std::string& name) const {
  return test_tools::ReadFile(Path(name));
}

int RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const errors::RaisedError& error) {
    return error.number;
  }
  return 0;
}

OtherFileSystemDir::OtherFileSystemDir(const std::string& than) {
  struct stat here {
  }, there{};
  if (stat(than.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0) return;
  if (here.st_dev == there.st_dev) return;
  std::string pattern = "/dev/shm/tuXXXXXX";
  // mkdtemp writes the final name into pattern; path_ is set only after it succeeds, so the
  // destructor removes only what was made.
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
}

OtherFileSystemDir::~OtherFileSystemDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string OtherFileSystemDir::DosPrefix() const {
  std::string prefix = path_;
  for (char& c : prefix) c = c == '/' ? '\\' : c;
  return prefix + "\\";
}

}  // namespace files_test
