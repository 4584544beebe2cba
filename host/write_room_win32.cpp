#include <windows.h>

#include <string>

#include "host/host_handle_win32.h"
#include "host/write_room.h"

namespace host {
namespace {

// Besides the data, a write may make a file system take clusters of its
// own (index and metadata): free space is trusted only this far short of
// its end.
constexpr std::uint64_t kMargin = std::uint64_t{4} << 20;

}  // namespace

// Windows has no file size limit of a process's; the space free to this
// user is what its disk quota leaves as well.
std::uint64_t RoomToGrow(host::Handle file) noexcept {
  try {
    std::wstring path;
    host::HostError error;
    if (!host::PathOfHandle(host::NativeOf(file), path, error)) return 0;
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return 0;
    path.resize(separator + 1);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(host::LongPathForm(path).c_str(), &available, nullptr, nullptr)) {
      return 0;
    }
    return available.QuadPart > kMargin ? available.QuadPart - kMargin : 0;
  } catch (...) {
    return 0;  // no memory for the path: the host cannot be asked
  }
}

// Windows counts no inodes; the space is the one free to this user.
NoRoom WhyNoNewFile(host::Handle directory) noexcept {
  const HANDLE handle = host::NativeOf(directory);
  DWORD flags = 0;
  if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
      (flags & FILE_READ_ONLY_VOLUME) != 0) {
    return NoRoom::kReadOnly;
  }
  try {
    std::wstring path;
    host::HostError error;
    if (!host::PathOfHandle(handle, path, error)) return NoRoom::kNone;
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(host::LongPathForm(path).c_str(), &available, nullptr, nullptr) &&
        available.QuadPart == 0) {
      return NoRoom::kNoFreeSpace;
    }
  } catch (...) {
  }
  return NoRoom::kNone;
}

}  // namespace host
