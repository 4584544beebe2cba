#pragma once

// How a failure the host layer reports becomes an error number, one table
// per kind of file operation. A critical error (a write-protected disk, a
// drive that is not ready, a device fault) is answered by the program itself
// and always goes through the critical-error table, whatever the operation;
// so does the host's limit on open handles, to 67.

#include "support/dos/common/host_errors.h"

namespace errors {

int CriticalErrorNumber(const dos::Failure& failure);

// The host's limit on open handles met at an open: too many files (67),
// whatever the operation that opened.
bool IsHandleLimit(const dos::Failure& failure);

// Opening an existing file for input.
int OpenForInputErrorNumber(const dos::Failure& failure);

// The steps of an open for append that can end it with a number.
enum class AppendStep {
  kOpen,            // the first open for reading and writing
  kCreate,          // creating the missing file
  kWriteOnlyRetry,  // the second try with write access alone, after access denied
};
int OpenForAppendErrorNumber(AppendStep step, const dos::Failure& failure);
// The write-only retry succeeded: a file that may be written but not read
// cannot be appended to.
int WriteOnlyFileErrorNumber();

// Reading, writing and closing a channel, on a disk file or a device.
int ChannelIoErrorNumber(const dos::Failure& failure, bool onDevice);
// A write that stored fewer bytes than it was handed.
int ShortWriteErrorNumber(bool onDevice);

int DeleteErrorNumber(const dos::Failure& failure);
int RenameErrorNumber(const dos::Failure& failure);

}  // namespace errors
