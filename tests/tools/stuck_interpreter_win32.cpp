// Stands in for a command interpreter whose command never ends: named by
// COMSPEC, it writes "stuck.txt" in its current directory, with the
// Windows process id of the program that started it and its own id as the
// host (wine's Linux) knows it, on one line, then waits for ever. Test use
// only.

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>

namespace {

DWORD ParentId() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

// Under wine a Windows process is a Linux process, which /proc/self names.
long HostId() {
  std::FILE* status = std::fopen("Z:\\proc\\self\\stat", "r");
  if (status == nullptr) return 0;
  long id = 0;
  if (std::fscanf(status, "%ld", &id) != 1) id = 0;
  std::fclose(status);
  return id;
}

}  // namespace

int main() {
  const DWORD parent = ParentId();
  const long host = HostId();
  std::FILE* said = std::fopen("stuck.txt.part", "wb");
  if (said == nullptr) return 1;
  std::fprintf(said, "%lu %ld\n", static_cast<unsigned long>(parent), host);
  std::fclose(said);
  MoveFileA("stuck.txt.part", "stuck.txt");
  for (;;) Sleep(INFINITE);
}
