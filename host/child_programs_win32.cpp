#include <windows.h>

#include <atomic>
#include <cwchar>

#include "host/child_programs.h"
#include "host/names.h"
#include "host/terminal.h"
#include "host/win32.h"
#include "support/lean/text.h"

namespace host {

namespace {

using host::OwnedHandle;

// A copy of `handle` that the child inherits, or none when the program has
// no such handle.
OwnedHandle InheritableCopy(HANDLE handle) {
  OwnedHandle copy;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return copy;
  const HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, handle, self, copy.out(), 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    *copy.out() = nullptr;
  }
  return copy;
}

OwnedHandle InheritableNullDevice() {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return OwnedHandle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                 nullptr));
}

// The attribute that limits what a child inherits to the handles named;
// none where the host cannot make one, and then the child inherits every
// inheritable handle, of which the program makes none but these.
class InheritedHandles {
 public:
  template <std::size_t N>
  explicit InheritedHandles(HANDLE (&handles)[N]) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                   sizeof handles, nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritedHandles() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The program's name as the command line's first word: quoted when it holds
// a blank, as Windows reads the first word.
// The directory the child starts in: the process's current one, which
// Windows gives no new process where it is longer than MAX_PATH; by its
// short name then, as cmd.exe does. None where the current one will do.
std::wstring ChildsDirectory() {
  std::wstring current(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
    if (n == 0) return {};
    if (n < current.size()) {
      current.resize(n);
      break;
    }
    current.resize(n);
  }
  if (current.size() < MAX_PATH - 1) return {};
  std::wstring shortName(MAX_PATH, L'\0');
  const DWORD n = GetShortPathNameW(host::LongPathForm(current).c_str(), shortName.data(),
                                    static_cast<DWORD>(shortName.size()));
  if (n == 0 || n >= shortName.size()) return {};
  shortName.resize(n);
  // Without the "\\?\" that the long form put in front.
  if (shortName.starts_with(L"\\\\?\\UNC\\")) {
    shortName.replace(0, 8, L"\\\\");
  } else if (shortName.starts_with(L"\\\\?\\")) {
    shortName.erase(0, 4);
  }
  return shortName.size() < MAX_PATH - 1 ? shortName : std::wstring();
}

std::wstring QuotedProgram(const std::wstring& program) {
  if (program.find_first_of(L" \t") == std::wstring::npos) return program;
  return L"\"" + program + L"\"";
}

// Whether the program is the system's command interpreter, by its name
// alone, whatever its case and with or without its extension.
bool IsCmd(const std::wstring& program) {
  std::wstring_view name = program;
  if (const std::size_t separator = name.find_last_of(L"\\/:");
      separator != std::wstring_view::npos) {
    name.remove_prefix(separator + 1);
  }
  for (const std::wstring_view cmd : {L"cmd.exe", L"cmd"}) {
    if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), cmd.data(),
                             static_cast<int>(cmd.size()), TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

// The child being waited for, for the path of a console event.
std::atomic<HANDLE> g_waitedChild{nullptr};

// The job that every interpreter of the run starts in. The program holds
// its only handle: however the program ends, killed too, the handle is
// closed, and the job's processes end with it. None where the host makes
// none.
HANDLE RunJob() {
  static const HANDLE job = [] {
    const HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      ::CloseHandle(made);
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

}  // namespace

// cmd.exe ends its messages with CR LF, and cannot be told otherwise; a CR
// at the end of a piece waits to see what follows it.
void CommandTextToLog::Write(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 1);
  for (const char c : bytes) {
    if (carriageReturn_ && c != '\n') text += '\r';
    carriageReturn_ = c == '\r';
    if (!carriageReturn_) text += c;
  }
  // Line ends as the program's own; any other control byte escaped.
  WriteIgnoringFailures(kStandardError, lean::EscapeControlBytes(text, true).view());
}

void CommandTextToLog::Finish() {
  if (carriageReturn_) WriteIgnoringFailures(kStandardError, "\\x0d");
  carriageReturn_ = false;
}

// The child's command line is the program's name and the arguments joined
// by blanks, as they stand: the command interpreter reads "/C command" from
// it itself, with its own rules, and any quoting added here would be text
// of the command to it. cmd.exe is told /D first: without it, it runs the
// registry's AutoRun entries before the command, and one of them (a
// "cd /d", a shell hook) would change what the command does and where it
// writes. The child starts in the process's current directory, which on
// this host is the run's own (by its short name where it is too long for a
// new process), and in the run's job, which ends it if the
// program is killed. What it shows comes through a pipe either way: to the
// caller, or to standard error as a log takes it.
ChildEnd RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  host::Handle /*workingDirectory*/, ChildScreen screen,
                  const std::function<void(std::string_view)>& onOutput) {
  const std::wstring written = host::WideFromUtf8(program);
  const std::wstring application = host::LongPathForm(written);
  std::wstring commandLine = QuotedProgram(written);
  if (IsCmd(written)) commandLine += L" /D";
  for (const auto& argument : arguments) commandLine += L" " + host::WideFromUtf8(argument);

  OwnedHandle readEnd;
  OwnedHandle output;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  if (!CreatePipe(readEnd.out(), output.out(), &inheritable, 0)) {
    return ChildEnd{host::LastHostError()};
  }
  // Only the child's end is inherited.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  OwnedHandle input = InheritableCopy(GetStdHandle(STD_INPUT_HANDLE));
  if (!input) input = InheritableNullDevice();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = output.get();
  // The child inherits its standard handles and nothing else the program
  // holds.
  HANDLE inherited[] = {input.get(), output.get()};
  InheritedHandles list(inherited);
  startup.lpAttributeList = list.get();
  const HANDLE job = RunJob();
  DWORD flags = list.get() ? EXTENDED_STARTUPINFO_PRESENT : 0;
  // Suspended until it is in the job, so that nothing it starts is outside.
  if (job) flags |= CREATE_SUSPENDED;
  const std::wstring directory = ChildsDirectory();
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, directory.empty() ? nullptr : directory.c_str(),
                      &startup.StartupInfo, &child)) {
    return ChildEnd{host::LastHostError(), true};
  }
  OwnedHandle process(child.hProcess);
  OwnedHandle thread(child.hThread);
  g_waitedChild = process.get();
  struct Forgotten {
    ~Forgotten() { g_waitedChild = nullptr; }
  } forgotten;
  // A host that refuses the job (one that the program's own job keeps it
  // from) runs the child as before, to end with its command.
  if (job) {
    AssignProcessToJobObject(job, process.get());
    ResumeThread(thread.get());
  }
  // The pipe ends when the child, the last to hold its write end, has ended.
  output.Close();
  input.Close();

  CommandTextToLog log;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
    const std::string_view bytes(buffer, n);
    if (screen == ChildScreen::kStandardError) {
      log.Write(bytes);
    } else {
      onOutput(bytes);
    }
  }
  log.Finish();
  WaitForSingleObject(process.get(), INFINITE);
  return {};
}

// The job's processes are ended, the child among them.
void EndChildNow() noexcept {
  const HANDLE child = g_waitedChild.exchange(nullptr);
  if (child == nullptr) return;
  if (const HANDLE job = RunJob()) TerminateJobObject(job, 1);
  TerminateProcess(child, 1);
  WaitForSingleObject(child, 5000);
}

}  // namespace host
