#pragma once

// The working directory, held by a handle from the start of a run: every
// file of the run is reached from it, so that renaming the directory or
// putting a link in its place changes nothing the run touches, and the
// command interpreter starts in it.

#include "host/host_error.h"
#include "host/host_handle.h"

namespace host {

class WorkingDirectory {
 public:
  // Takes the process's working directory. Never fails: a directory that
  // cannot be held (a descriptor limit, say) keeps the host's error.
  static WorkingDirectory Take();

  WorkingDirectory(WorkingDirectory&& other) noexcept;
  WorkingDirectory& operator=(WorkingDirectory&&) = delete;
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory();

  bool held() const { return handle_.open(); }
  host::Handle handle() const { return handle_; }
  host::HostError error() const { return error_; }

 private:
  WorkingDirectory(host::Handle handle, host::HostError error) : handle_(handle), error_(error) {}

  host::Handle handle_;
  host::HostError error_;
};

}  // namespace host
