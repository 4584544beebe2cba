#pragma once

// Shared pieces of the channel tests: a fixture that works inside a fresh
// temporary directory, and a check for a raised error number.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/files/channels.h"
#include "tests/tools/test_tools.h"

namespace files_test {

// Runs each test with a fresh temporary directory as the working directory,
// since the name rules judge every name the program gives and the temporary
// directory's own name is not a DOS name.
class InTempDir : public ::testing::Test {
 protected:
  InTempDir();
  ~InTempDir() override;

  std::string Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

  test_tools::TempDir dir_;
  files::Channels channels_;

 private:
  std::string previous_;
};

// The error number `action` raised, or 0 when it raised none.
int RaisedBy(const std::function<void()>& action);

// A directory with a DOS-valid name on another file system (/dev/shm), or
// none when that is not another file system here.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& than);
  ~OtherFileSystemDir();
  bool available() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The directory's name as a program gives it: "\DEV\SHM\TUxxxxxx\".
  std::string DosPrefix() const;

 private:
  std::string path_;
};

}  // namespace files_test
