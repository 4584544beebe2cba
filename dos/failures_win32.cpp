#include <windows.h>

#include "dos/failures.h"

namespace dos {

using host::HostError;
namespace {

// The system's error codes up to here are DOS's own extended errors.
constexpr int kLastDosCode = 0x58;
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers leave out.
constexpr int kDiskQuotaExceeded = 1295;

bool IsMemoryError(int code) {
  return code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY ||
         code == ERROR_NOT_ENOUGH_QUOTA || code == ERROR_NO_SYSTEM_RESOURCES ||
         code == ERROR_COMMITMENT_LIMIT;
}

}  // namespace

// The same sorting as the POSIX table's: where the two hosts name one
// failure, both give DOS the same code and flags.
Failure FailureOf(HostError error, HostService service) {
  Failure f;
  f.hostError = error;
  const int code = error.code;
  if (service == HostService::kChildStart && IsMemoryError(code)) {
    f.code = kInsufficientMemory;
    f.hostError = {};
    return f;
  }
  if (IsMemoryError(code)) {
    f.code = kInsufficientMemory;
    return f;
  }
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      f.code = kFileNotFound;
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      f.code = kPathNotFound;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      f.code = kAccessDenied;
      f.fileExists = true;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_INVALID_OWNER:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING:
      f.code = kAccessDenied;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      f.code = kAccessDenied;
      f.sharingOrLock = true;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      f.code = kTooManyOpenFiles;
      break;
    case ERROR_NOT_SAME_DEVICE:
      f.code = kNotSameDevice;
      break;
    case ERROR_CANNOT_MAKE:
      f.code = kAccessDenied;
      f.noDirectoryEntry = true;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      f.code = kAccessDenied;
      f.noDirectoryEntry = true;
      f.diskFull = true;
      break;
    case ERROR_FILE_TOO_LARGE:
      f.diskFull = true;
      break;
    case ERROR_WRITE_PROTECT:
      f.critical = Critical::kWriteProtected;
      break;
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
      f.critical = Critical::kNoSuchUnit;
      break;
    case ERROR_NOT_READY:
      f.critical = Critical::kNotReady;
      break;
    case ERROR_NOT_DOS_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
      f.critical = Critical::kMediaUnknown;
      break;
    case ERROR_WRITE_FAULT:
      f.critical = Critical::kWriteFault;
      break;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      f.critical = Critical::kOther;
      break;
    default:
      // Any other of DOS's own codes is what DOS would have said.
      f.code = code > 0 && code <= kLastDosCode ? code : kGeneralFailure;
      break;
  }
  return f;
}

bool LeadsNowhere(HostError error) {
  return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

}  // namespace dos
