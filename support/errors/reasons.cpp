#include "support/errors/reasons.h"

#include <array>

#include "support/errors/raise.h"
#include "support/errors/step_table.h"

namespace errors {
namespace {

constexpr std::uint16_t kFirst = 0;
constexpr std::uint16_t kLast = 0xFFFF;

// Tried from the top: a row for a cause or a number stands above the rows
// for any failure of its steps.
constexpr ReasonRow kReasons[] = {
    // Anywhere.
    {kFirst, kLast, kOutOfStringSpace, Cause::kNone, "memory ran out"},
    {kFirst, kLast, kTooManyFiles, Cause::kHandleLimit,
     "{file}: {host}: the limit (ulimit -n) is too low"},
    // A name that leads over another's ground: the list file, the scratch
    // listing, the page or the temporary page.
    {20, 118, kPermissionDenied, Cause::kNotFollowed, "{file}: {why}: not followed"},
    // The names, the working directory and the list file.
    {17, 19, kIllegalFunctionCall, Cause::kNone, "the argument is too long for a name"},
    {20, 20, kPermissionDenied, Cause::kRootRefused, "{dir}: {why}: not running as root there"},
    {20, 20, 0, Cause::kDirectoryNotEntered, "cannot change into {file} (-C): {host}"},
    {20, 20, kBadFileName, Cause::kNone,
     "{file}: not a DOS file name: give the page's name without .htm, at most eight characters"},
    {20, 20, kPathNotFound, Cause::kNone, "{file}: the list file's directory is not there"},
    {20, 20, kDeviceUnavailable, Cause::kNone,
     "{file}: no such drive, or the working directory is gone"},
    {20, 20, 0, Cause::kNone, "{file}: cannot open the list file: {host}"},
    {21, 23, kInputPastEnd, Cause::kNone,
     "{file}: the list file ends before its three header lines (a reserved line, the texts "
     "before and after the total), or mixes DOS and Unix line ends"},
    {21, 23, kIllegalFunctionCall, Cause::kNone,
     "{file}: a line of the list file is longer than 32766 characters"},
    {21, 23, 0, Cause::kNone, "{file}: cannot read the list file: {host}"},
    {47, 47, kPermissionDenied, Cause::kLockWaitEnded,
     "{dir}: gave up after {why} of waiting for another run in this directory to end"},
    {47, 47, kPermissionDenied, Cause::kForeignLock,
     "{file}: the lock file is {why}, not root's, and its owner could hold every run back: "
     "remove it"},
    {47, 47, 0, Cause::kNone, "{file}: cannot take the working directory's lock: {host}"},
    // The counting loop.
    {54, 54, kPathFileAccessError, Cause::kNone,
     "{file}: the interpreter did not delete the old scratch listing, whose lines would be "
     "counted{said}"},
    {55, 55, kInputPastEnd, Cause::kNone,
     "{record}: the list file ends before the record's three lines (a record cut short, or "
     "an empty line at the end)"},
    {55, 55, kIllegalFunctionCall, Cause::kNone,
     "{record}: a line of the list file is longer than 32766 characters"},
    {55, 55, 0, Cause::kNone, "{file}: cannot read the list file: {host}"},
    {56, 56, kBadFileName, Cause::kNone,
     "{record}: the listing path {path} is refused: the interpreter would read {why} in it as "
     "its own syntax"},
    {56, 56, kIllegalFunctionCall, Cause::kCommandTooLong,
     "{record}: the listing path {path} makes a command longer than the interpreter takes "
     "(124 characters)"},
    {54, 57, kIllegalFunctionCall, Cause::kRelativeInterpreter,
     "{file}: COMSPEC must name the interpreter by an absolute path"},
    {54, 57, kDeviceFault, Cause::kInterpreterKilled,
     "{file}: the interpreter was killed by {why}"},
    {54, 57, kOutOfMemory, Cause::kInterpreterNotStarted,
     "{file}: no memory to start the interpreter"},
    {54, 57, kTooManyFiles, Cause::kInterpreterNotStarted,
     "{file}: cannot start the interpreter: {host}: the limit (ulimit -n) is too low"},
    {54, 57, 0, Cause::kInterpreterNotStarted, "{file}: cannot start the interpreter: {host}"},
    {59, 59, kPermissionDenied, Cause::kForeignListing,
     "{file}: not the scratch listing this pass made: {why}"},
    {59, 59, kFileNotFound, Cause::kReadOnlyFileSystem,
     "the interpreter made no scratch listing in {dir}: its file system is read-only{said}"},
    {59, 59, kFileNotFound, Cause::kNoFreeInodes,
     "the interpreter made no scratch listing in {dir}: its file system has no free inodes"
     "{said}"},
    {59, 59, kFileNotFound, Cause::kNoFreeSpace,
     "the interpreter made no scratch listing in {dir}: its file system is full{said}"},
    {59, 59, kFileNotFound, Cause::kNone, "the interpreter made no scratch listing in {dir}{said}"},
    {59, 59, 0, Cause::kNone, "{file}: cannot open the scratch listing: {host}"},
    {61, 61, kInputPastEnd, Cause::kNoFreeSpace,
     "{file}: the scratch listing is empty, not even its separator line: the disk is full"
     "{said}"},
    {61, 61, kInputPastEnd, Cause::kNone,
     "{file}: the scratch listing is empty, not even its separator line: the interpreter "
     "wrote nothing into it{said}"},
    {61, 64, 0, Cause::kNone, "{file}: cannot read the scratch listing: {host}"},
    {65, 65, kDiskFull, Cause::kNone,
     "{file}: the listing of {record} ({path}) was cut short: no room was left (a full disk, "
     "a quota or a file size limit){said}"},
    {66, 68, 0, Cause::kNone, "{file}: cannot close the scratch listing: {host}"},
    {69, 70, 0, Cause::kNone, "{file}: cannot read the list file: {host}"},
    // The page rewrite.
    {71, 71, kPermissionDenied, Cause::kChangedMeanwhile,
     "{file}: another file took the page's name while the run opened it; run again"},
    {71, 71, 0, Cause::kNone, "{file}: cannot open the page: {host}"},
    {72, 72, kPermissionDenied, Cause::kChangedMeanwhile,
     "{file}: another process keeps making this name; no temporary page could be made"},
    {72, 73, 0, Cause::kNone, "{file}: cannot make the temporary page: {host}"},
    {74, 82, kInputPastEnd, Cause::kNone,
     "{file}: no start marker <!--#LIST --> in the page (spelled so, alone on its line)"},
    {74, 82, 0, Cause::kNone, "{file}: cannot read the page: {host}"},
    {83, 116, kDiskFull, Cause::kNone,
     "{file}: no room left for the new page (a full disk, a quota or a file size limit); the "
     "page is unchanged"},
    {83, 90, 0, Cause::kNone,
     "{file}: cannot copy the page's head into the temporary page: {host}"},
    {91, 96, 0, Cause::kNone, "{file}: cannot write the new list into the temporary page: {host}"},
    {97, 103, kInputPastEnd, Cause::kNone,
     "{file}: no end marker <!--#ENDLIST --> after the start marker (spelled so, alone on "
     "its line)"},
    {97, 103, 0, Cause::kNone, "{file}: cannot read the page: {host}"},
    {104, 112, kInputPastEnd, Cause::kNone,
     "{file}: the end marker is the page's last line: add a line after it"},
    {104, 112, 0, Cause::kNone,
     "{file}: cannot copy the rest of the page into the temporary page: {host}"},
    {116, 116, 0, Cause::kNone, "{file}: cannot write the rest of the temporary page: {host}"},
    // Replacing the page.
    {117, 117, 0, Cause::kDiffNotWritten,
     "the diff could not be written to standard output: {host}"},
    {117, 117, kPathFileAccessError, Cause::kNone,
     "{file}: the page may not be replaced (it is read-only, immutable or append-only, or its "
     "directory may not be changed)"},
    {117, 117, kPermissionDenied, Cause::kChangedMeanwhile,
     "{file}: the page changed after the run read it; it stays as it is: run again"},
    {117, 117, 0, Cause::kNone, "{file}: the page cannot be replaced: {host}"},
    {118, 118, kRenameAcrossDisks, Cause::kNone,
     "{file}: the page is on another file system than the working directory"},
    {118, 118, kPermissionDenied, Cause::kChangedMeanwhile,
     "{file}: the temporary page was taken away or replaced after the run made it; the page is "
     "unchanged"},
    {118, 118, kPermissionDenied, Cause::kAttributesNotCarried,
     "{file}: the page's owner, group or extended attributes cannot be given to the new page; "
     "the page is unchanged"},
    {118, 118, kPermissionDenied, Cause::kPageInUse,
     "{file}: in use by another process, which kept it from being replaced"},
    {118, 118, kPermissionDenied, Cause::kChangedWhileInUse,
     "{file}: the page changed while another process held it; it stays as it is: run again"},
    {118, 118, 0, Cause::kNone, "{file}: the new page cannot take the page's name: {host}"},
    // The end of the run, the error screen.
    {999, 1246, kDiskFull, Cause::kNone,
     "{file}: no room left for the end of the new page (a full disk, a quota or a file size "
     "limit); the page is unchanged"},
    {kFirst, kLast, 0, Cause::kNone, "{file}: {host}"},
};

constexpr bool Fits(const ReasonRow& row, int number, std::uint16_t step, Cause cause) {
  return step >= row.firstStep && step <= row.lastStep &&
         (row.number == 0 || row.number == number) && row.cause == cause;
}

constexpr bool EveryRowNamesSteps() {
  for (const ReasonRow& row : kReasons) {
    if (row.firstStep > row.lastStep) return false;
    if (row.firstStep != kFirst && !IsStep(row.firstStep)) return false;
    if (row.lastStep != kLast && !IsStep(row.lastStep)) return false;
  }
  return true;
}
static_assert(EveryRowNamesSteps(), "a reason's steps are steps of the step table");
static_assert(Fits(std::to_array(kReasons).back(), 0, kFirst, Cause::kNone) &&
                  Fits(std::to_array(kReasons).back(), 255, kLast, Cause::kNone),
              "the last reason fits every failure without a cause of its own");

constexpr std::pair<Warning, std::string_view> kWarnings[] = {
    {Warning::kNothingListed, "{record}: {path} names no entry; its count is 0"},
    {Warning::kRecordsNotRead,
     "{file}: only the first 1000 records are used; the rest is not read"},
    {Warning::kListedWithMessage, "{record}: the listing of {path} may be short{said}"},
};

constexpr std::pair<Verdict, std::string_view> kVerdicts[] = {
    {Verdict::kStrict, "{file} not replaced: {why} with --strict"},
    {Verdict::kWouldChange, "{file} would change (--check)"},
};

}  // namespace

std::span<const ReasonRow> ReasonTable() { return kReasons; }

std::string_view ReasonText(int number, std::uint16_t step, Cause cause) {
  for (const ReasonRow& row : kReasons) {
    if (Fits(row, number, step, cause)) return row.text;
  }
  // A cause without a row of its own: the step's reason, as for no cause.
  for (const ReasonRow& row : kReasons) {
    if (Fits(row, number, step, Cause::kNone)) return row.text;
  }
  return kReasons[std::size(kReasons) - 1].text;
}

std::string_view WarningText(Warning warning) {
  for (const auto& [kind, text] : kWarnings) {
    if (kind == warning) return text;
  }
  return {};
}

std::string_view VerdictText(Verdict verdict) {
  for (const auto& [kind, text] : kVerdicts) {
    if (kind == verdict) return text;
  }
  return {};
}

}  // namespace errors
