// The failure table's Windows half: what GetLastError tells, sorted into
// DOS's terms as the POSIX half sorts the errno of the same failure.

#include <gtest/gtest.h>
#include <windows.h>

#include "dos/failures.h"

namespace dos {
namespace {

using host::HostError;
using host::HostErrorText;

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
      {.error = ERROR_FILE_NOT_FOUND, .sorted = {kFileNotFound}, .why = "ENOENT"},
      {.error = ERROR_PATH_NOT_FOUND,
       .sorted = {kPathNotFound},
       .why = "ENOENT of a directory on the way"},
      {.error = ERROR_DIRECTORY,
       .sorted = {kPathNotFound},
       .why = "ENOTDIR: a file where a directory must be"},
      {.error = ERROR_FILENAME_EXCED_RANGE, .sorted = {kPathNotFound}, .why = "ENAMETOOLONG"},
      {.error = ERROR_CANT_RESOLVE_FILENAME, .sorted = {kPathNotFound}, .why = "ELOOP"},
      {.error = ERROR_ACCESS_DENIED,
       .sorted = {kAccessDenied},
       .why = "EACCES, and the read-only attribute"},
      {.error = ERROR_FILE_EXISTS, .sorted = {kAccessDenied, false, false, true}, .why = "EEXIST"},
      {.error = ERROR_ALREADY_EXISTS,
       .sorted = {kAccessDenied, false, false, true},
       .why = "EEXIST, the other spelling"},
      {.error = ERROR_SHARING_VIOLATION,
       .sorted = {kAccessDenied, true},
       .why = "a file held without sharing"},
      {.error = ERROR_LOCK_VIOLATION, .sorted = {kAccessDenied, true}, .why = "a locked range"},
      {.error = ERROR_TOO_MANY_OPEN_FILES, .sorted = {kTooManyOpenFiles}, .why = "EMFILE"},
      {.error = ERROR_NOT_ENOUGH_MEMORY, .sorted = {kInsufficientMemory}, .why = "ENOMEM"},
      {.error = ERROR_OUTOFMEMORY,
       .sorted = {kInsufficientMemory},
       .why = "ENOMEM, the other spelling"},
      {.error = ERROR_NOT_SAME_DEVICE, .sorted = {kNotSameDevice}, .why = "EXDEV"},
      {.error = ERROR_DISK_FULL,
       .sorted = {kAccessDenied, false, true, false, Critical::kNone, true},
       .why = "ENOSPC"},
      {.error = ERROR_HANDLE_DISK_FULL,
       .sorted = {kAccessDenied, false, true, false, Critical::kNone, true},
       .why = "ENOSPC, DOS's own number"},
      {.error = ERROR_FILE_TOO_LARGE,
       .sorted = {kGeneralFailure, false, false, false, Critical::kNone, true},
       .why = "EFBIG"},
      {.error = ERROR_WRITE_PROTECT,
       .sorted = {kGeneralFailure, false, false, false, Critical::kWriteProtected},
       .why = "EROFS"},
      {.error = ERROR_NOT_READY,
       .sorted = {kGeneralFailure, false, false, false, Critical::kNotReady},
       .why = "ENOMEDIUM"},
      {.error = ERROR_GEN_FAILURE,
       .sorted = {kGeneralFailure, false, false, false, Critical::kOther},
       .why = "EIO"},
      {.error = ERROR_INVALID_DRIVE,
       .sorted = {kGeneralFailure, false, false, false, Critical::kNoSuchUnit},
       .why = "ENODEV: no such drive"},
      {.error = ERROR_NO_MORE_FILES,
       .sorted = {0x12},
       .why = "another of DOS's own codes passes as it is"},
      {.error = ERROR_INVALID_PARAMETER, .sorted = {0x57}, .why = "and this one"},
      {.error = ERROR_BAD_EXE_FORMAT,
       .sorted = {kGeneralFailure},
       .why = "beyond DOS's codes: a general failure"},
  };
  for (const auto& c : cases) {
    const Failure f = FailureOf(HostError{static_cast<int>(c.error)});
    EXPECT_EQ(f.code, c.sorted.code) << c.why;
    EXPECT_EQ(f.sharingOrLock, c.sorted.sharingOrLock) << c.why;
    EXPECT_EQ(f.noDirectoryEntry, c.sorted.noDirectoryEntry) << c.why;
    EXPECT_EQ(f.fileExists, c.sorted.fileExists) << c.why;
    EXPECT_EQ(f.critical, c.sorted.critical) << c.why;
    EXPECT_EQ(f.diskFull, c.sorted.diskFull) << c.why;
    EXPECT_EQ(f.hostError.code, static_cast<int>(c.error)) << c.why;
  }
}

TEST(FailureTable, AChildThatCannotBeMadeForWantOfMemoryIsDosMemory) {
  for (const DWORD error : {ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_COMMITMENT_LIMIT}) {
    const Failure f = FailureOf(HostError{static_cast<int>(error)}, HostService::kChildStart);
    EXPECT_EQ(f.code, kInsufficientMemory) << error;
    EXPECT_FALSE(f.hostError.failed()) << "DOS's words, not the host's: " << error;
  }
  EXPECT_EQ(FailureOf(HostError{ERROR_FILE_NOT_FOUND}, HostService::kChildStart).code,
            kFileNotFound);
}

TEST(FailureTable, NamesThatLeadNowhere) {
  EXPECT_TRUE(LeadsNowhere(HostError{ERROR_FILE_NOT_FOUND}));
  EXPECT_TRUE(LeadsNowhere(HostError{ERROR_PATH_NOT_FOUND}));
  EXPECT_FALSE(LeadsNowhere(HostError{ERROR_ACCESS_DENIED}));
  EXPECT_FALSE(LeadsNowhere(HostError{}));
}

TEST(HostErrorText, IsTheSystemsMessageOnOneLine) {
  const std::string text(HostErrorText(HostError{ERROR_FILE_NOT_FOUND}));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
}

}  // namespace
}  // namespace dos
