#include <windows.h>

#include <string>

#include "host/errors.h"
#include "host/win32.h"

namespace host {

// The system's own message, on one line: without its line end and its
// closing full stop, as the POSIX reasons read.
lean::View HostErrorText(HostError error) {
  static std::string text;
  wchar_t* message = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (n == 0) {
    text = "error " + std::to_string(static_cast<unsigned>(error.code));
    return text;
  }
  text = Utf8FromWide(std::wstring_view(message, n));
  LocalFree(message);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

HostError OutOfMemoryError() { return HostError{ERROR_NOT_ENOUGH_MEMORY}; }

HostError NoSuchEntryError() { return HostError{ERROR_PATH_NOT_FOUND}; }

bool HeldElsewhere(HostError error) { return error.code == ERROR_SHARING_VIOLATION; }

bool OutOfHandles(HostError error) { return error.code == ERROR_TOO_MANY_OPEN_FILES; }

}  // namespace host
