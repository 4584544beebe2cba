#include <windows.h>

#include "host/entry_status.h"
#include "host/host_handle_win32.h"

namespace host {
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

}  // namespace host
