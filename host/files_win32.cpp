#include <windows.h>

#include <cstring>
#include <vector>

#include "host/files.h"
#include "host/win32.h"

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

namespace {

// FILETIME counts 100 ns from 1601; the entry record counts from 1970.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksBefore1970 = 116'444'736'000'000'000;

EntryTime TimeOfTicks(int64_t ticks) {
  const int64_t since1970 = ticks - kTicksBefore1970;
  int64_t seconds = since1970 / kTicksPerSecond;
  int64_t rest = since1970 % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return EntryTime{seconds, static_cast<long>(rest * 100)};
}

int64_t TicksOf(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

uint64_t Wide(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// A reparse point is a link when it is a symbolic link or a junction; the
// other kinds (deduplicated or cloud files) are the files they stand for.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

}  // namespace

HostError StatusOf(Handle handle, EntryStatus& status) {
  status = EntryStatus{};
  const HANDLE native = NativeOf(handle);
  SetLastError(NO_ERROR);
  switch (GetFileType(native)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      status.kind = EntryKind::kDevice;
      return {};
    case FILE_TYPE_PIPE:
      status.kind = EntryKind::kPipe;
      return {};
    default:
      if (GetLastError() != NO_ERROR) return LastHostError();
      status.kind = EntryKind::kOther;
      return {};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(native, &info)) return LastHostError();
  const DWORD attributes = info.dwFileAttributes;
  status.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Held as a link itself only when it was opened so.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(native, FileAttributeTagInfo, &tag, sizeof tag) &&
        IsLinkTag(tag.ReparseTag)) {
      status.kind = EntryKind::kLink;
    }
  }
  status.size = status.kind == EntryKind::kFile ? Wide(info.nFileSizeHigh, info.nFileSizeLow) : 0;
  status.identity = {info.dwVolumeSerialNumber, Wide(info.nFileIndexHigh, info.nFileIndexLow)};
  status.links = info.nNumberOfLinks;
  status.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.modified = TimeOfTicks(TicksOf(info.ftLastWriteTime));
  // The change time moves with every change, the attributes' too.
  FILE_BASIC_INFO basic{};
  status.changed = GetFileInformationByHandleEx(native, FileBasicInfo, &basic, sizeof basic)
                       ? TimeOfTicks(basic.ChangeTime.QuadPart)
                       : status.modified;
  return {};
}

HostError StatusAt(Handle base, const char* path, Links links, EntryStatus& status) {
  status = EntryStatus{};
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path, wide, error)) return error;
  // Attributes alone are read: another process's open without sharing is
  // no obstacle.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == Links::kNotFollowed) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastHostError();
  error = StatusOf(HandleOf(handle), status);
  ::CloseHandle(handle);
  return error;
}

namespace {

// FileRenameInfoEx, which MinGW's headers name only for a later target
// than the program's.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The host or its file system has no rename with POSIX semantics (before
// Windows 10, on FAT, under wine): the class or its flags are refused.
bool IsUnsupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

// With POSIX semantics the new name takes the old one's place even while
// others hold the old file open with delete sharing, as readers and
// indexers do: they go on reading the file they opened. Where the host has
// no such rename, MoveFileExW, which refuses while the old file is open.
DWORD ReplaceOnce(const std::wstring& source, const std::wstring& target) {
  const HANDLE file = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, target.data(), nameBytes);
  const BOOL renamed = SetFileInformationByHandle(file, kFileRenameInfoEx, rename,
                                                  static_cast<DWORD>(buffer.size()));
  const DWORD error = renamed ? NO_ERROR : GetLastError();
  ::CloseHandle(file);
  if (!IsUnsupported(error)) return error;
  if (MoveFileExW(source.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return NO_ERROR;
  }
  return GetLastError();
}

// Whether the rename was refused because another process holds the old
// file open: then it is refused only until that process lets it go. A
// replacement refused for that says access denied, as a refusal for good
// does; a look that shares the file with nobody is refused exactly while
// another process holds it.
bool HeldByAnother(const std::wstring& target, DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const HANDLE look = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (look != INVALID_HANDLE_VALUE) {
    ::CloseHandle(look);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

HostError RemoveEntry(Handle base, const char* path) {
  std::wstring wide;
  HostError error;
  if (!WidePathUnder(base, path, wide, error)) return error;
  if (!DeleteFileW(wide.c_str())) return LastHostError();
  return {};
}

// The new name takes the old one's place in one step. A target that
// another process holds, and so keeps from being replaced, is a sharing
// violation, whatever the host said of it.
HostError RenameEntry(Handle fromDirectory, const char* from, Handle toDirectory, const char* to) {
  std::wstring source;
  std::wstring target;
  HostError error;
  if (!WidePathUnder(fromDirectory, from, source, error) ||
      !WidePathUnder(toDirectory, to, target, error)) {
    return error;
  }
  const DWORD refused = ReplaceOnce(source, target);
  if (refused == NO_ERROR) return {};
  if (HeldByAnother(target, refused)) return HostError{ERROR_SHARING_VIOLATION};
  return HostError{static_cast<int>(refused)};
}

// The file's owner is not asked: a run on Windows has no other user's
// rights to lend.
void RemoveOwnFile(host::Handle directory, const char* name, const host::FileIdentity* identity,
                   const host::FileIdentity* page) noexcept {
  host::EntryStatus status;
  if (host::StatusAt(directory, name, host::Links::kNotFollowed, status).failed()) return;
  if (status.kind != host::EntryKind::kFile || status.links != 1 || status.readOnly) return;
  if ((identity && status.identity != *identity) || (page && status.identity == *page)) return;
  host::RemoveEntry(directory, name);
}

}  // namespace host
