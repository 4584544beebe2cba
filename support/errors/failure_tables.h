#pragma once

// How a failure the host layer reports becomes an error number, one table
// per kind of file operation. A critical error (a write-protected disk, a
// drive that is not ready, a device fault) is answered by the program itself
// and always goes through the critical-error table, whatever the operation;
// so does the host's limit on open handles, to 67.

#include "dos/failures.h"

namespace errors {

int CriticalErrorNumber(const dos::Failure& failure);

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

// Changing into a directory (the program's -C): DOS's change of directory
// answers path not found for any directory it cannot find, and access
// denied where it may not enter one.
int DirectoryChangeErrorNumber(const dos::Failure& failure);

// A sharing violation (another process held the page) is 70, as a critical
// error is; a refusal for good is 58, as DOS's rename says of a name taken.
int RenameErrorNumber(const dos::Failure& failure);

// A command interpreter that could not be started: for want of memory (7),
// for want of handles (67: the pipe for its screen, its exec), or anything
// else (5).
int ChildStartErrorNumber(const dos::Failure& failure);

}  // namespace errors
