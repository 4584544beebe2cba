#pragma once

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
  Critical critical = Critical::kNone;
  bool onDisk = true;  // a critical error of a disk rather than another device
  // The host ran out of room (ENOSPC, EDQUOT) or met a file size limit
  // (EFBIG): a write that stops for this stored fewer bytes than asked, and
  // the disk is full, as DOS reports it, not a refused write.
  bool diskFull = false;
  // The host's own errno, for its reason in words; 0 when the failure was
  // not reported by the host.
  int hostError = 0;
};

// The one place where the host's errno values become DOS's codes. The
// program throws what comes out (support/dos/dos_error.h); the companion
// interpreter, built without exceptions, reports it.
Failure FailureFromErrno(int err);

}  // namespace dos
