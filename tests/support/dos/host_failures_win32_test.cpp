// The failure table's Windows half: what GetLastError tells, sorted into
// DOS's terms as the POSIX half sorts the errno of the same failure.

#include <gtest/gtest.h>
#include <windows.h>

#include "support/dos/common/host_failures.h"

namespace host {
namespace {

// The expected half of a row. Rows fill it by position and leave the rest to the defaults, so
// {kAccessDenied, true} means sharingOrLock and nothing else. A field put in anywhere but at the
// end shifts the meaning of the rows that spell out later ones.
struct Sorted {
  int code;
  bool sharingOrLock = false;
  bool noDirectoryEntry = false;
  bool fileExists = false;
  Critical critical = Critical::kNone;
  bool diskFull = false;
};

TEST(FailureTable, SortsWindowsErrorsAsThePosixTableSortsTheirErrno) {
  const struct {
    DWORD error;
    Sorted sorted;
    const char* why;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, {kFileNotFound}, "ENOENT"},
      {ERROR_PATH_NOT_FOUND, {kPathNotFound}, "ENOENT of a directory on the way"},
      {ERROR_DIRECTORY, {kPathNotFound}, "ENOTDIR: a file where a directory must be"},
      {ERROR_FILENAME_EXCED_RANGE, {kPathNotFound}, "ENAMETOOLONG"},
      {ERROR_CANT_RESOLVE_FILENAME, {kPathNotFound}, "ELOOP"},
      {ERROR_ACCESS_DENIED, {kAccessDenied}, "EACCES, and the read-only attribute"},
      {ERROR_FILE_EXISTS, {kAccessDenied, false, false, true}, "EEXIST"},
      {ERROR_ALREADY_EXISTS, {kAccessDenied, false, false, true}, "EEXIST, the other spelling"},
      {ERROR_SHARING_VIOLATION, {kAccessDenied, true}, "a file held without sharing"},
      {ERROR_LOCK_VIOLATION, {kAccessDenied, true}, "a locked range"},
      {ERROR_TOO_MANY_OPEN_FILES, {kTooManyOpenFiles}, "EMFILE"},
      {ERROR_NOT_ENOUGH_MEMORY, {kInsufficientMemory}, "ENOMEM"},
      {ERROR_OUTOFMEMORY, {kInsufficientMemory}, "ENOMEM, the other spelling"},
      {ERROR_NOT_SAME_DEVICE, {kNotSameDevice}, "EXDEV"},
      {ERROR_DISK_FULL, {kAccessDenied, false, true, false, Critical::kNone, true}, "ENOSPC"},
      {ERROR_HANDLE_DISK_FULL,
       {kAccessDenied, false, true, false, Critical::kNone, true},
       "ENOSPC, DOS's own number"},
      {ERROR_FILE_TOO_LARGE,
       {kGeneralFailure, false, false, false, Critical::kNone, true},
       "EFBIG"},
      {ERROR_WRITE_PROTECT,
       {kGeneralFailure, false, false, false, Critical::kWriteProtected},
       "EROFS"},
      {ERROR_NOT_READY, {kGeneralFailure, false, false, false, Critical::kNotReady}, "ENOMEDIUM"},
      {ERROR_GEN_FAILURE, {kGeneralFailure, false, false, false, Critical::kOther}, "EIO"},
      {ERROR_INVALID_DRIVE,
       {kGeneralFailure, false, false, false, Critical::kNoSuchUnit},
       "ENODEV: no such drive"},
      {ERROR_NO_MORE_FILES, {0x12}, "another of DOS's own codes passes as it is"},
      {ERROR_INVALID_PARAMETER, {0x57}, "and this one"},
      {ERROR_BAD_EXE_FORMAT, {kGeneralFailure}, "beyond DOS's codes: a general failure"},
  };
  for (const auto& c : cases) {
    // No service is named here, so this is the general sorting; the start of a child is sorted
    // differently in the next test.
    const Failure f = FailureOf(HostError{static_cast<int>(c.error)});
    EXPECT_EQ(f.code, c.sorted.code) << c.why;
    EXPECT_EQ(f.sharingOrLock, c.sorted.sharingOrLock) << c.why;
    EXPECT_EQ(f.noDirectoryEntry, c.sorted.noDirectoryEntry) << c.why;
    EXPECT_EQ(f.fileExists, c.sorted.fileExists) << c.why;
    EXPECT_EQ(f.critical, c.sorted.critical) << c.why;
    EXPECT_EQ(f.diskFull, c.sorted.diskFull) << c.why;
    // Several errors fold into one DOS code, as a taken name and a sharing violation both become
    // kAccessDenied. The host's own number is kept beside it, so the exact cause is not lost.
    EXPECT_EQ(f.hostError.code, static_cast<int>(c.error)) << c.why;
  }
}

TEST(FailureTable, AChildThatCannotBeMadeForWantOfMemoryIsDosMemory) {
  // The commitment limit joins the two memory errors of the table, as Windows may report it when
  // there is no room to back a new process.
  for (const DWORD error : {ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_COMMITMENT_LIMIT}) {
    const Failure f = FailureOf(HostError{static_cast<int>(error)}, HostService::kChildStart);
    EXPECT_EQ(f.code, kInsufficientMemory) << error;
    // Here the host's error is cleared, whereas the general sorting keeps it. The failure is then
    // told as DOS's own lack of memory.
    EXPECT_FALSE(f.hostError.failed()) << "DOS's words, not the host's: " << error;
  }
  // Naming the service changes the memory errors, not this one: a missing program is still a file
  // not found.
  EXPECT_EQ(FailureOf(HostError{ERROR_FILE_NOT_FOUND}, HostService::kChildStart).code,
            kFileNotFound);
}

TEST(FailureTable, NamesThatLeadNowhere) {
  EXPECT_TRUE(LeadsNowhere(HostError{ERROR_FILE_NOT_FOUND}));
  EXPECT_TRUE(LeadsNowhere(HostError{ERROR_PATH_NOT_FOUND}));
  // A denied name may well have something standing behind it, so it does not count as leading
  // nowhere.
  EXPECT_FALSE(LeadsNowhere(HostError{ERROR_ACCESS_DENIED}));
  // A default HostError is no failure at all.
  EXPECT_FALSE(LeadsNowhere(HostError{}));
}

TEST(HostErrorText, IsTheSystemsMessageOnOneLine) {
  const std::string text(HostErrorText(HostError{ERROR_FILE_NOT_FOUND}));
  EXPECT_FALSE(text.empty());
  // Windows ends its messages with a full stop and a line break. Both have to be cut off for the
  // text to fit into a line of the program's own.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
}

}  // namespace
}  // namespace host
