#include "support/errors/failure_tables.h"

#include "dos/failures.h"
#include "support/errors/raise.h"

namespace errors {
namespace {

constexpr int kDeviceTimeout = 24;

bool IsCritical(const dos::Failure& f) { return f.critical != dos::Critical::kNone; }

}  // namespace

int CriticalErrorNumber(const dos::Failure& f) {
  if (f.sharingOrLock) return kPermissionDenied;
  switch (f.critical) {
    case dos::Critical::kWriteProtected:
      return kPermissionDenied;
    case dos::Critical::kNoSuchUnit:
      return kDeviceUnavailable;
    case dos::Critical::kWriteFault:
      return kDeviceFault;
    case dos::Critical::kNotReady:
      return f.onDisk ? kDiskNotReady : kDeviceTimeout;
    case dos::Critical::kMediaUnknown:
      return f.onDisk ? kDiskMediaError : kDeviceIoError;
    case dos::Critical::kNone:
    case dos::Critical::kOther:
      break;
  }
  return kDeviceIoError;
}

int OpenForInputErrorNumber(const dos::Failure& f) {
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  if (f.code == dos::kPathNotFound) return kPathNotFound;
  if (f.code == dos::kAccessDenied) {
    return f.sharingOrLock ? kPermissionDenied : kPathFileAccessError;
  }
  return kFileNotFound;
}

int DirectoryChangeErrorNumber(const dos::Failure& f) {
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  return f.code == dos::kAccessDenied ? kPathFileAccessError : kPathNotFound;
}

int OpenForAppendErrorNumber(AppendStep step, const dos::Failure& f) {
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  switch (step) {
    case AppendStep::kOpen:
      return f.code == dos::kPathNotFound ? kPathNotFound : kPathFileAccessError;
    case AppendStep::kCreate:
      if (f.code == dos::kAccessDenied) {
        return f.noDirectoryEntry ? kTooManyFiles : kPathFileAccessError;
      }
      return f.code == dos::kFileNotFound ? kFileNotFound : kPathFileAccessError;
    case AppendStep::kWriteOnlyRetry:
      return f.sharingOrLock ? kPermissionDenied : kPathFileAccessError;
  }
  return kPathFileAccessError;
}

int WriteOnlyFileErrorNumber() { return kPathFileAccessError; }

int ChannelIoErrorNumber(const dos::Failure& f, bool onDevice) {
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  if (onDevice) return kDeviceIoError;
  return f.sharingOrLock ? kPermissionDenied : kPathFileAccessError;
}

int ShortWriteErrorNumber(bool onDevice) { return onDevice ? kDeviceIoError : kDiskFull; }

int DeleteErrorNumber(const dos::Failure& f) {
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  return f.code == dos::kAccessDenied ? kPathFileAccessError : kFileNotFound;
}

int RenameErrorNumber(const dos::Failure& f) {
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f) || f.sharingOrLock) return CriticalErrorNumber(f);
  switch (f.code) {
    case dos::kFileNotFound:
      return kFileNotFound;
    case dos::kPathNotFound:
      return kPathNotFound;
    case dos::kAccessDenied:
      return kFileAlreadyExists;
    case dos::kNotSameDevice:
      return kRenameAcrossDisks;
    default:
      return kIllegalFunctionCall;
  }
}

int ChildStartErrorNumber(const dos::Failure& f) {
  if (f.code == dos::kInsufficientMemory) return kOutOfMemory;
  if (dos::IsHandleLimit(f)) return kTooManyFiles;
  return kIllegalFunctionCall;
}

}  // namespace errors
