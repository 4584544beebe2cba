#pragma once

// The working directory, held by a handle from the start of a run: every
// file of the run is reached from it, so that renaming the directory or
// putting a link in its place changes nothing the run touches, and the
// command interpreter starts in it.

#include <string>
#include <string_view>

namespace dos {

// A host path as a person reads it in a message: a path relative to the
// working directory gets the directory's path in front. For showing only:
// nothing is ever opened by it.
std::string ShownHostPath(std::string_view hostPath);

class WorkingDirectory {
 public:
  // Takes the process's working directory. Never fails: a directory that
  // cannot be held (a descriptor limit, say) keeps the host's errno.
  static WorkingDirectory Take();

  WorkingDirectory(WorkingDirectory&& other) noexcept;
  WorkingDirectory& operator=(WorkingDirectory&&) = delete;
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory();

  bool held() const { return handle_ >= 0; }
  int handle() const { return handle_; }
  int error() const { return error_; }

 private:
  WorkingDirectory(int handle, int error) : handle_(handle), error_(error) {}

  int handle_ = -1;
  int error_ = 0;
};

}  // namespace dos
