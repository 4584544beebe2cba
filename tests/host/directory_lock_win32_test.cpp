// The run's lock on Windows: one per directory, whichever of its names the
// run holds it by, and gone with the run that held it.

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>
#include <thread>

#include "host/directories.h"
#include "host/files.h"
#include "tests/tools/windows_tools_win32.h"

namespace host {
namespace {

using windows_tools::ScratchDirectory;

host::Handle Held(const std::string& path) {
  const host::Opened opened =
      host::OpenDirectory(host::kWorkingDirectory, path.c_str(), host::DirectoryUse::kReading);
  EXPECT_TRUE(opened.handle.open()) << path;
  return opened.handle;
}

// Another run's attempt: a thread of its own, since a mutex that a thread
// holds is that thread's to take again.
LockAttempt OtherRunTries(host::Handle directory) {
  LockAttempt attempt = LockAttempt::kNotAvailable;
  std::thread([&] { attempt = WorkingDirectoryLock(directory).TryTake(); }).join();
  return attempt;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(WorkingDirectoryLock, OneRunAtATimeInADirectory) {
  ScratchDirectory dir;
  windows_tools::MakeDirectory(dir / "site");
  windows_tools::MakeDirectory(dir / "other");
  const host::Handle site = Held(dir / "site");
  const host::Handle sameSite = Held(Upper(dir / "site"));
  const host::Handle other = Held(dir / "other");
  {
    WorkingDirectoryLock lock(site);
    EXPECT_EQ(lock.TryTake(), LockAttempt::kTaken);
    EXPECT_EQ(lock.TryTake(), LockAttempt::kTaken);
    EXPECT_EQ(OtherRunTries(sameSite), LockAttempt::kHeldElsewhere);
    EXPECT_EQ(OtherRunTries(other), LockAttempt::kTaken);
    lock.Release();
    EXPECT_EQ(OtherRunTries(sameSite), LockAttempt::kTaken);
    EXPECT_EQ(lock.TryTake(), LockAttempt::kTaken);
  }
  EXPECT_EQ(OtherRunTries(sameSite), LockAttempt::kTaken);
  // A thread that ended holding it has left it to the next.
  std::thread([&] { WorkingDirectoryLock(site).TryTake(); }).join();
  EXPECT_EQ(OtherRunTries(sameSite), LockAttempt::kTaken);
  EXPECT_EQ(WorkingDirectoryLock(host::kNoHandle).TryTake(), LockAttempt::kNotAvailable);
  for (const host::Handle handle : {site, sameSite, other}) host::CloseHandle(handle);
}

}  // namespace
}  // namespace host
