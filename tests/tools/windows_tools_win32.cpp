#include "tests/tools/windows_tools_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>

#include "host/win32.h"

namespace windows_tools {
namespace {

using host::Utf8FromWide;
using host::WideFromUtf8;

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inner = path + L"\\" + name;
      SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A link to a directory is removed, never entered.
      const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (directory && !link) {
        RemoveTree(inner);
      } else if (directory) {
        RemoveDirectoryW(inner.c_str());
      } else {
        DeleteFileW(inner.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  static std::atomic<unsigned> made{0};
  wchar_t temporary[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temporary);
  std::wstring base(temporary, n);
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  for (;;) {
    // A name the program's own rules take: eight characters.
    wchar_t name[16];
    swprintf(name, 16, L"tu%04x%02x", static_cast<unsigned>(GetCurrentProcessId() & 0xFFFF),
             (made++) & 0xFF);
    const std::wstring candidate = base + L"\\" + name;
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = Utf8FromWide(candidate);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "no scratch directory: error " << GetLastError();
      path_ = Utf8FromWide(candidate);
      return;
    }
  }
}

ScratchDirectory::~ScratchDirectory() { RemoveTree(WideFromUtf8(path_)); }

void WriteFile(const std::string& path, std::string_view bytes, DWORD attributes) {
  const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, bytes.size()) << path;
  if (attributes != FILE_ATTRIBUTE_NORMAL) {
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(path).c_str(), attributes)) << path;
  }
}

std::string ReadFile(const std::string& path) {
  const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << path << ": error " << GetLastError();
    return {};
  }
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(file);
  return bytes;
}

void MakeDirectory(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) << path;
  if (attributes != 0) {
    ASSERT_TRUE(SetFileAttributesW(WideFromUtf8(path).c_str(), attributes)) << path;
  }
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Ran Run(const std::string& commandLine, const std::string& directory) {
  Ran ran;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
    ADD_FAILURE() << "no pipe";
    return ran;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION child{};
  std::wstring line = WideFromUtf8(commandLine);
  const std::wstring where = WideFromUtf8(directory);
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      where.c_str(), &startup, &child);
  CloseHandle(writeEnd);
  CloseHandle(input);
  if (!started) {
    ADD_FAILURE() << commandLine << ": not started, error " << GetLastError();
    CloseHandle(readEnd);
    return ran;
  }
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    ran.output.append(buffer, n);
  }
  CloseHandle(readEnd);
  if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << commandLine << ": still running after a minute";
    TerminateProcess(child.hProcess, 1);
  }
  GetExitCodeProcess(child.hProcess, &ran.status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return ran;
}

char FreeDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if ((drives & (DWORD{1} << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

std::string BuiltProgram(std::string_view name) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  path.resize(path.find_last_of(L"\\/") + 1);
  return Utf8FromWide(path) + std::string(name);
}

}  // namespace windows_tools
