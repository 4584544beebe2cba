#pragma once

// For the Windows implementations alone: a handle is a HANDLE, a failure is
// what GetLastError tells, and names are UTF-16 at the API.

#include <windows.h>

#include <string>
#include <string_view>

#include "host/errors.h"
#include "host/files.h"

namespace host {

// For the Windows implementations alone: a handle is a HANDLE, a failure
// is what GetLastError tells, and names are UTF-16 at the API.

static_assert(sizeof(HANDLE) == sizeof(intptr_t));

inline HANDLE NativeOf(Handle handle) { return reinterpret_cast<HANDLE>(handle.value); }
inline Handle HandleOf(HANDLE native) { return Handle{reinterpret_cast<intptr_t>(native)}; }

// The failure the last host call reported.
inline HostError LastHostError() { return HostError{static_cast<int>(GetLastError())}; }

// A handle closed however the code that holds it ends.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (*this) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Windows has no calls relative to a directory's handle: a relative name
// under a held directory is joined to the path that the handle holds now.
// A name under kWorkingDirectory, and one that starts at a root or names a
// drive, stands as it is. False, with the host's error, when the host
// cannot tell the held directory's path.
bool WidePathUnder(Handle base, const char* path, std::wstring& wide, HostError& error);

// The path of what a handle holds, as the host tells it now, without the
// "\\?\" that the host puts in front.
bool PathOfHandle(HANDLE handle, std::wstring& path, HostError& error);

// The form in which the host's calls take a path of any length: a path
// near MAX_PATH or longer is made absolute and given "\\?\" (or
// "\\?\UNC\") in front, as a program needs it where long paths are not
// enabled for all; a shorter one, and one in that form already, stands as it
// is. WidePathUnder's paths are in this form.
std::wstring LongPathForm(std::wstring path);

// The Windows API speaks UTF-16; the program's texts are UTF-8. Every name
// the API hands out comes back to it unchanged: a lone surrogate, which a
// Windows name may hold, is carried in the three bytes UTF-8 would give it.

// Bytes that are not UTF-8 become U+FFFD, one for each byte.
std::wstring WideFromUtf8(std::string_view text);

std::string Utf8FromWide(std::wstring_view text);

}  // namespace host
