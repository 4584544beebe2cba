#include "support/errors/failure_tables.h"

#include "support/errors/raise.h"

namespace errors {
namespace {

constexpr int kDeviceTimeout = 24;

bool IsCritical(const host::Failure& f) { return f.critical != host::Critical::kNone; }

}  // namespace

int CriticalErrorNumber(const host::Failure& f) {
  if (f.sharingOrLock) return kPermissionDenied;
  switch (f.critical) {
    case host::Critical::kWriteProtected:
      return kPermissionDenied;
    case host::Critical::kNoSuchUnit:
      return kDeviceUnavailable;
    case host::Critical::kWriteFault:
      return kDeviceFault;
    case host::Critical::kNotReady:
      return f.onDisk ? kDiskNotReady : kDeviceTimeout;
    case host::Critical::kMediaUnknown:
      return f.onDisk ? kDiskMediaError : kDeviceIoError;
    case host::Critical::kNone:
    case host::Critical::kOther:
      break;
  }
  return kDeviceIoError;
}

int OpenForInputErrorNumber(const host::Failure& f) {
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  if (f.code == host::kPathNotFound) return kPathNotFound;
  if (f.code == host::kAccessDenied) {
    return f.sharingOrLock ? kPermissionDenied : kPathFileAccessError;
  }
  return kFileNotFound;
}

int DirectoryChangeErrorNumber(const host::Failure& f) {
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  return f.code == host::kAccessDenied ? kPathFileAccessError : kPathNotFound;
}

int OpenForAppendErrorNumber(AppendStep step, const host::Failure& f) {
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  switch (step) {
    case AppendStep::kOpen:
      return f.code == host::kPathNotFound ? kPathNotFound : kPathFileAccessError;
    case AppendStep::kCreate:
      if (f.code == host::kAccessDenied) {
        return f.noDirectoryEntry ? kTooManyFiles : kPathFileAccessError;
      }
      return f.code == host::kFileNotFound ? kFileNotFound : kPathFileAccessError;
    case AppendStep::kWriteOnlyRetry:
      return f.sharingOrLock ? kPermissionDenied : kPathFileAccessError;
  }
  return kPathFileAccessError;
}

int WriteOnlyFileErrorNumber() { return kPathFileAccessError; }

int ChannelIoErrorNumber(const host::Failure& f, bool onDevice) {
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  if (onDevice) return kDeviceIoError;
  return f.sharingOrLock ? kPermissionDenied : kPathFileAccessError;
}

int ShortWriteErrorNumber(bool onDevice) { return onDevice ? kDeviceIoError : kDiskFull; }

int DeleteErrorNumber(const host::Failure& f) {
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f)) return CriticalErrorNumber(f);
  return f.code == host::kAccessDenied ? kPathFileAccessError : kFileNotFound;
}

int RenameErrorNumber(const host::Failure& f) {
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  if (IsCritical(f) || f.sharingOrLock) return CriticalErrorNumber(f);
  switch (f.code) {
    case host::kFileNotFound:
      return kFileNotFound;
    case host::kPathNotFound:
      return kPathNotFound;
    case host::kAccessDenied:
      return kFileAlreadyExists;
    case host::kNotSameDevice:
      return kRenameAcrossDisks;
    default:
      return kIllegalFunctionCall;
  }
}

int ChildStartErrorNumber(const host::Failure& f) {
  if (f.code == host::kInsufficientMemory) return kOutOfMemory;
  if (host::IsHandleLimit(f)) return kTooManyFiles;
  return kIllegalFunctionCall;
}

}  // namespace errors
