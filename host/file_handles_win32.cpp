#include <windows.h>

#include "host/file_handles.h"
#include "host/host_handle_win32.h"

namespace host {
namespace {

// Another process may read, write, rename and remove a file the system
// holds, as on POSIX: what the system checks later is judged on the handle.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A held directory cannot be renamed or removed while it is held, so that
// its path stays the directory's own.
constexpr DWORD kShareDirectory = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Writes at the end alone: the right to append without the right to write
// anywhere.
constexpr DWORD kAppendAccess = FILE_GENERIC_WRITE & ~FILE_WRITE_DATA;

DWORD AccessOf(const OpenRequest& request) {
  DWORD write = request.appendOnly ? kAppendAccess : GENERIC_WRITE;
  switch (request.access) {
    case Access::kRead:
      return GENERIC_READ;
    case Access::kReadWrite:
      return GENERIC_READ | write;
    case Access::kWriteOnly:
      break;
  }
  return write;
}

DWORD DispositionOf(Creation creation) {
  switch (creation) {
    case Creation::kExistingOnly:
      return OPEN_EXISTING;
    case Creation::kNewOnly:
      // Never through a link: an entry of any kind there is taken.
      return CREATE_NEW;
    case Creation::kExistingOrNew:
      break;
  }
  return OPEN_ALWAYS;
}

Opened Refused(HANDLE handle, HostError error) {
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  Opened refused;
  refused.error = error;
  return refused;
}

Opened Refused(HANDLE handle, DWORD error) {
  return Refused(handle, HostError{static_cast<int>(error)});
}

// A named pipe is no file, nor is a directory.
bool IsNoFile(EntryKind kind) { return kind == EntryKind::kDirectory || kind == EntryKind::kPipe; }

// A colon anywhere but after a drive's letter names a stream of a file:
// what is opened would be another file than the one named.
bool NamesAStream(const char* path) {
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == ':' && at != path + 1) return true;
  }
  return false;
}

HANDLE NullDevice() {
  return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

bool IsMissing(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  SetLastError(NO_ERROR);
  return GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE;
}

DWORD StandardHandleNumber(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return STD_INPUT_HANDLE;
    case StandardStream::kOutput:
      return STD_OUTPUT_HANDLE;
    case StandardStream::kError:
      break;
  }
  return STD_ERROR_HANDLE;
}

}  // namespace

// Handles have no numbers that a file opened later could take here: a
// missing standard handle is the null device from its first use on.
const char* StandardLineEnd() { return "\r\n"; }

Handle StandardHandle(StandardStream stream) {
  const DWORD number = StandardHandleNumber(stream);
  if (IsMissing(GetStdHandle(number))) SetStdHandle(number, NullDevice());
  return HandleOf(GetStdHandle(number));
}

void MakeStandardHandlesSafe() {
  for (const StandardStream stream :
       {StandardStream::kInput, StandardStream::kOutput, StandardStream::kError}) {
    StandardHandle(stream);
  }
}

// Windows has no file size limit that ends a process: a write past what
// the disk takes fails as a full disk already.
void TakeFileSizeLimitAsFullDisk() {}

Opened OpenFile(Handle base, const char* path, const OpenRequest& request) {
  if (NamesAStream(path)) return Refused(INVALID_HANDLE_VALUE, ERROR_INVALID_NAME);
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path, wide, error)) return Refused(INVALID_HANDLE_VALUE, error);
  const bool judged = request.expected != Expected::kAnything;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  // A directory is opened only for a look at what stands there.
  if (!judged) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  if (request.refuseLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle = CreateFileW(wide.c_str(), AccessOf(request), kShareAll, nullptr,
                                    DispositionOf(request.creation), flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Refused(handle, LastHostError());
  Opened opened;
  opened.handle = HandleOf(handle);
  if (!judged) return opened;
  EntryStatus& status = opened.status;
  if (const HostError failed = StatusOf(opened.handle, status); failed.failed()) {
    return Refused(handle, failed);
  }
  if (IsNoFile(status.kind)) return Refused(handle, ERROR_ACCESS_DENIED);
  if (request.refuseLink && status.kind == EntryKind::kLink) {
    return Refused(handle, ERROR_ACCESS_DENIED);
  }
  const bool regular = status.kind == EntryKind::kFile;
  if (request.expected == Expected::kRegularFile && !regular) {
    return Refused(handle, ERROR_ACCESS_DENIED);
  }
  if (request.access != Access::kRead && regular && status.readOnly) {
    return Refused(handle, ERROR_ACCESS_DENIED);
  }
  if (request.refuseHardLinked && regular && status.links > 1) {
    return Refused(handle, ERROR_ACCESS_DENIED);
  }
  if (request.emptied && regular) {
    if (!SetEndOfFile(handle)) return Refused(handle, LastHostError());
    status.size = 0;
  }
  return opened;
}

Opened CreateNewFile(Handle base, const char* path) {
  OpenRequest request{Access::kReadWrite, Creation::kNewOnly};
  request.refuseLink = true;
  const Opened made = OpenFile(base, path, request);
  if (made.handle.open() && made.status.links != 1) {
    return Refused(NativeOf(made.handle), ERROR_FILE_EXISTS);
  }
  return made;
}

Opened OpenDirectory(Handle base, const char* path, DirectoryUse use, Links links) {
  Opened opened;
  std::wstring wide;
  if (!WidePathUnder(base, path, wide, opened.error)) return opened;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                      (links == Links::kNotFollowed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const auto open = [&](DWORD access) {
    return CreateFileW(wide.c_str(), access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareDirectory,
                       nullptr, OPEN_EXISTING, flags, nullptr);
  };
  // A handle to name entries by: the directory need not be readable.
  HANDLE handle = open(use == DirectoryUse::kNaming ? FILE_TRAVERSE : FILE_LIST_DIRECTORY);
  if (handle == INVALID_HANDLE_VALUE && use == DirectoryUse::kReadingOrNaming &&
      GetLastError() == ERROR_ACCESS_DENIED) {
    handle = open(FILE_TRAVERSE);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    opened.error = LastHostError();
    return opened;
  }
  // The host opens a file as readily as a directory here.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return Refused(handle, LastHostError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Refused(handle, ERROR_DIRECTORY);
  }
  // Opened as itself, a link or junction is no way into a directory.
  if (links == Links::kNotFollowed && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    EntryStatus status;
    if (StatusOf(HandleOf(handle), status).failed() || status.kind == EntryKind::kLink) {
      return Refused(handle, ERROR_DIRECTORY);
    }
  }
  opened.handle = HandleOf(handle);
  return opened;
}

HostError ReadSome(Handle handle, void* bytes, size_t size, size_t& got) {
  const DWORD most = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD n = 0;
  got = 0;
  if (ReadFile(NativeOf(handle), bytes, most, &n, nullptr)) {
    got = n;
    return {};
  }
  // A pipe whose writer has gone is at its end.
  if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return {};
  return LastHostError();
}

WriteOutcome WriteEveryByte(Handle handle, const void* bytes, size_t size) {
  WriteOutcome outcome;
  const char* const start = static_cast<const char*>(bytes);
  while (outcome.stored < size) {
    const size_t left = size - outcome.stored;
    const DWORD piece = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(NativeOf(handle), start + outcome.stored, piece, &n, nullptr)) {
      outcome.error = LastHostError();
      break;
    }
    if (n == 0) {
      outcome.error = HostError{ERROR_DISK_FULL};
      break;
    }
    outcome.stored += n;
  }
  return outcome;
}

HostError SeekTo(Handle handle, uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(NativeOf(handle), to, nullptr, FILE_BEGIN)) return LastHostError();
  return {};
}

HostError SyncHandle(Handle handle) {
  if (FlushFileBuffers(NativeOf(handle))) return {};
  const HostError error = LastHostError();
  // A directory's entries are the file system's to keep, and a device or
  // a pipe keeps nothing: neither has more to put on stable storage.
  EntryStatus status;
  if (!StatusOf(handle, status).failed() && status.kind != EntryKind::kFile) return {};
  return error;
}

HostError CloseHandle(Handle handle) {
  if (::CloseHandle(NativeOf(handle))) return {};
  return LastHostError();
}

}  // namespace host
