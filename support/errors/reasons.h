#pragma once

// The reason a failure gives on standard error, in the user's words: what
// the program was doing, on which file, and why it could not. One table, by
// step and error number, beside the step table; where a step and a number
// leave the cause open, the failing site names the cause. The warnings a
// run gives are in a table beside it, in the same words.

#include <cstdint>
#include <span>
#include <string_view>

namespace errors {

// A failure's cause, where its step and number do not tell it alone.
enum class Cause : std::uint8_t {
  kNone,
  kHandleLimit,            // the host's limit on open handles
  kRootRefused,            // root in a working directory it must not run in: {why}
  kLockWaitEnded,          // another run held the working directory too long: {why}
  kInterpreterNotStarted,  // the command interpreter could not be started
  kRelativeInterpreter,    // COMSPEC names no absolute path: {file}
  kInterpreterKilled,      // a signal ended the interpreter's command: {file}, {why} the signal
  kCommandTooLong,         // a command longer than the interpreter takes
  kReadOnlyFileSystem,     // the working directory's file system is mounted read-only
  kNoFreeInodes,           // ... has no free inodes
  kNoFreeSpace,            // ... has no free space
  kChangedMeanwhile,       // another process changed a file the run holds
  kPageInUse,              // another process held the page while the replacement was tried again
  kChangedWhileInUse,      // the page changed while another process held it and the run waited
  kAttributesNotCarried,   // the page's owner or attributes cannot go to the new page
  kDirectoryNotEntered,    // a directory of -C that could not be entered: {file}
  kDiffNotWritten,         // --diff's output not taken whole by standard output
  kNotFollowed,            // a name that leads over another's ground: {why} where and whose
  kForeignListing,         // the scratch listing read is not the one the pass made: {file}, {why}
  kForeignLock,            // root's lock file is another user's: {file}, {why} whose
};

// The names a reason's text fills in, each where the failing site knows it:
//   {file}    the file: its DOS name, and the host path it reached in parentheses
//   {host}    the host's reason, or the error's own message where the host gave none
//   {dir}     the working directory
//   {record}  the list file's record: "INDEX.DAT record 3"
//   {path}    that record's listing path
//   {said}    what the interpreter said on the screen: " (it said: Access denied)"
//   {why}     what the failing site found
// One that is not known is left out, and so is the ": " behind it.
struct ReasonRow {
  std::uint16_t firstStep;
  std::uint16_t lastStep;
  int number;  // 0: any number
  Cause cause;
  std::string_view text;
};

// Every row, in the order they are tried; the last one fits every failure.
std::span<const ReasonRow> ReasonTable();

// The text of the first row that fits a failure of `number` at `step`.
std::string_view ReasonText(int number, std::uint16_t step, Cause cause);

// What a run warns of on standard error and goes on.
enum class Warning : std::uint8_t {
  kNothingListed,   // a record's path named no entry: {record}, {path}
  kRecordsNotRead,  // the list file holds more records than a run takes: {file}
  // The interpreter said something while it listed a record it found
  // entries for (a directory that /S could not open): {record}, {path},
  // {said}.
  kListedWithMessage,
};

std::string_view WarningText(Warning warning);

// How a run that met no error ends otherwise than as asked, said on
// standard error beside its warnings.
enum class Verdict : std::uint8_t {
  kStrict,       // --strict met warnings: {file}, {why} how many
  kWouldChange,  // --check found that the page would change: {file}
};

std::string_view VerdictText(Verdict verdict);

// What a run that a signal ends before it has failed says: the signal's
// name and the step the run was at fill in {signal} and {step}.
inline constexpr std::string_view kInterruptedText = "interrupted by {signal} at step {step}";

}  // namespace errors
