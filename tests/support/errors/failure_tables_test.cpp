#include "support/errors/failure_tables.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "dos/failures.h"

namespace errors {
namespace {

dos::Failure Code(int code) {
  dos::Failure failure;
  failure.code = code;
  return failure;
}

dos::Failure Sharing() {
  dos::Failure failure = Code(dos::kAccessDenied);
  failure.sharingOrLock = true;
  return failure;
}

dos::Failure NoEntry() {
  dos::Failure failure = Code(dos::kAccessDenied);
  failure.noDirectoryEntry = true;
  return failure;
}

dos::Failure CriticalFailure(dos::Critical kind, bool onDisk = true) {
  dos::Failure failure;
  failure.critical = kind;
  failure.onDisk = onDisk;
  return failure;
}

TEST(FailureTables, EachOperationHasItsOwnNumbers) {
  using dos::kAccessDenied, dos::kFileNotFound, dos::kPathNotFound;
  struct Case {
    const char* why;
    int got;
    int expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"input: path not found", OpenForInputErrorNumber(Code(kPathNotFound)), 76},
           {"input: sharing", OpenForInputErrorNumber(Sharing()), 70},
           {"input: access denied", OpenForInputErrorNumber(Code(kAccessDenied)), 75},
           {"input: anything else", OpenForInputErrorNumber(Code(dos::kGeneralFailure)), 53},
           {"append: path not found",
            OpenForAppendErrorNumber(AppendStep::kOpen, Code(kPathNotFound)), 76},
           {"append: anything else",
            OpenForAppendErrorNumber(AppendStep::kOpen, Code(dos::kGeneralFailure)), 75},
           {"create: no directory entry", OpenForAppendErrorNumber(AppendStep::kCreate, NoEntry()),
            67},
           {"create: denied", OpenForAppendErrorNumber(AppendStep::kCreate, Code(kAccessDenied)),
            75},
           {"create: not found", OpenForAppendErrorNumber(AppendStep::kCreate, Code(kFileNotFound)),
            53},
           {"write-only retry: sharing",
            OpenForAppendErrorNumber(AppendStep::kWriteOnlyRetry, Sharing()), 70},
           {"write-only retry: denied",
            OpenForAppendErrorNumber(AppendStep::kWriteOnlyRetry, Code(kAccessDenied)), 75},
           {"write-only file", WriteOnlyFileErrorNumber(), 75},
           {"i/o on a device", ChannelIoErrorNumber(Sharing(), true), 57},
           {"i/o: sharing", ChannelIoErrorNumber(Sharing(), false), 70},
           {"i/o: else", ChannelIoErrorNumber(Code(kAccessDenied), false), 75},
           {"short write", ShortWriteErrorNumber(false), 61},
           {"short write on a device", ShortWriteErrorNumber(true), 57},
           {"delete: denied", DeleteErrorNumber(Code(kAccessDenied)), 75},
           {"delete: else", DeleteErrorNumber(Code(kPathNotFound)), 53},
           {"rename: not found", RenameErrorNumber(Code(kFileNotFound)), 53},
           {"rename: path", RenameErrorNumber(Code(kPathNotFound)), 76},
           {"rename: denied", RenameErrorNumber(Code(kAccessDenied)), 58},
           {"rename: the file held by another process", RenameErrorNumber(Sharing()), 70},
           {"rename: other drive", RenameErrorNumber(Code(dos::kNotSameDevice)), 74},
           {"rename: else", RenameErrorNumber(Code(dos::kGeneralFailure)), 5},
       }) {
    EXPECT_EQ(c.got, c.expected) << c.why;
  }
}

// The host's limit on open handles is too many files at every open, not
// the file not found or access error of the operation's table.
TEST(FailureTables, TheHandleLimitIsTooManyFilesWhateverTheOperation) {
  for (const int err : {EMFILE, ENFILE}) {
    const dos::Failure limit = dos::FailureOf(host::HostError{err});
    EXPECT_EQ(OpenForInputErrorNumber(limit), 67);
    for (const AppendStep step :
         {AppendStep::kOpen, AppendStep::kCreate, AppendStep::kWriteOnlyRetry}) {
      EXPECT_EQ(OpenForAppendErrorNumber(step, limit), 67);
    }
    EXPECT_EQ(DeleteErrorNumber(limit), 67);
    EXPECT_EQ(RenameErrorNumber(limit), 67);
  }
}

TEST(FailureTables, CriticalErrorsGoFirstWhateverTheOperation) {
  using dos::Critical;
  struct Case {
    dos::Failure failure;
    int expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {CriticalFailure(Critical::kWriteProtected), 70},
           {CriticalFailure(Critical::kNoSuchUnit), 68},
           {CriticalFailure(Critical::kWriteFault), 25},
           {CriticalFailure(Critical::kNotReady), 71},
           {CriticalFailure(Critical::kMediaUnknown), 72},
           {CriticalFailure(Critical::kOther), 57},
           {CriticalFailure(Critical::kNotReady, false), 24},
           {CriticalFailure(Critical::kOther, false), 57},
       }) {
    EXPECT_EQ(CriticalErrorNumber(c.failure), c.expected);
    EXPECT_EQ(OpenForInputErrorNumber(c.failure), c.expected);
    EXPECT_EQ(RenameErrorNumber(c.failure), c.expected);
    EXPECT_EQ(DeleteErrorNumber(c.failure), c.expected);
  }
  // The host's read-only file system is DOS's write-protected disk.
  EXPECT_EQ(ChannelIoErrorNumber(dos::FailureOf(host::HostError{EROFS}), false), 70);
  EXPECT_EQ(ChannelIoErrorNumber(dos::FailureOf(host::HostError{EIO}), false), 57);
}

}  // namespace
}  // namespace errors
