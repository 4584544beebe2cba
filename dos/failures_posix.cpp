#include <errno.h>

#include "dos/failures.h"

namespace dos {

using host::HostError;

Failure FailureOf(HostError error, HostService service) {
  Failure f;
  f.hostError = error;
  // A child that cannot be made for want of processes or memory: memory
  // that ran out, as DOS's load-and-execute tells it, in DOS's words.
  if (service == HostService::kChildStart && (error.code == ENOMEM || error.code == EAGAIN)) {
    f.code = kInsufficientMemory;
    f.hostError = {};
    return f;
  }
  switch (error.code) {
    case ENOENT:
      f.code = kFileNotFound;
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      f.code = kPathNotFound;
      break;
    case EEXIST:
      f.code = kAccessDenied;
      f.fileExists = true;
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
      f.code = kAccessDenied;
      break;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
      f.code = kAccessDenied;
      f.sharingOrLock = true;
      break;
    case EMFILE:
    case ENFILE:
      f.code = kTooManyOpenFiles;
      break;
    case ENOMEM:
      f.code = kInsufficientMemory;
      break;
    case EXDEV:
      f.code = kNotSameDevice;
      break;
    case ENOSPC:
    case EDQUOT:
      f.code = kAccessDenied;
      f.noDirectoryEntry = true;
      f.diskFull = true;
      break;
    case EFBIG:
      f.diskFull = true;
      break;
    case EROFS:
      f.critical = Critical::kWriteProtected;
      break;
    case ENXIO:
    case ENODEV:
      f.critical = Critical::kNoSuchUnit;
      break;
    case EIO:
      f.critical = Critical::kOther;
      break;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      f.critical = Critical::kNotReady;
      break;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      f.critical = Critical::kMediaUnknown;
      break;
#endif
    default:
      f.code = kGeneralFailure;
      break;
  }
  return f;
}

bool LeadsNowhere(HostError error) { return error.code == ENOENT || error.code == ENOTDIR; }

}  // namespace dos
