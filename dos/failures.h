#pragma once

// The one table through which every failure of the host becomes DOS's terms:
// the DOS error code, and the extended error and critical error that DOS
// would have reported beside it. The program turns these into its error
// numbers (support/errors/failure_tables.h); the companion interpreter, built
// without exceptions, into its messages.

#include "host/errors.h"

namespace dos {

// DOS error codes the host's failures are sorted into.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInsufficientMemory = 8;
inline constexpr int kNotSameDevice = 0x11;
inline constexpr int kGeneralFailure = 0x1F;

// Critical errors, which DOS reports through its critical-error call.
enum class Critical {
  kNone,
  kWriteProtected,  // 0
  kNoSuchUnit,      // 1
  kNotReady,        // 2
  kMediaUnknown,    // 7
  kWriteFault,      // 0Ah
  kOther,
};

// One failure of a host service, in DOS's terms.
struct Failure {
  int code = kGeneralFailure;
  bool sharingOrLock = false;     // extended errors 20h and 21h
  bool noDirectoryEntry = false;  // extended error 52h
  bool fileExists = false;        // extended error 50h: a name to be made is taken
  Critical critical = Critical::kNone;
  bool onDisk = true;  // a critical error of a disk rather than another device
  // The host ran out of room or met a file size limit: a write that stops
  // for this stored fewer bytes than asked, and the disk is full, as DOS
  // reports it, not a refused write.
  bool diskFull = false;
  // The host's own report, for its reason in words; none when the failure
  // was found by the system itself.
  host::HostError hostError;
};

// The services whose failures the table sorts. A host error means the same
// for every file service; starting a child program runs out of other things.
enum class HostService { kFiles, kChildStart };

Failure FailureOf(host::HostError error, HostService service = HostService::kFiles);

// Nothing stands under the name: it is missing, or a directory on its way
// is missing or no directory.
bool LeadsNowhere(host::HostError error);

// A failure the system finds itself, with no report of the host's.
inline Failure FailureWithCode(int code) {
  Failure failure;
  failure.code = code;
  return failure;
}

// The host's limit on open handles: too many open files, whatever the call.
inline bool IsHandleLimit(const Failure& failure) { return failure.code == kTooManyOpenFiles; }

}  // namespace dos
