#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dos/failures.h"
#include "host/child_programs.h"
#include "host/files.h"
#include "host/processes.h"
#include "host/win32.h"

namespace host {
namespace {

// The environment's entry, or nothing.
std::optional<std::string> Environment(const char* prefix) {
  lean::Text value;
  if (!EnvironmentValue(prefix, value)) return std::nullopt;
  return std::string(value);
}

std::string Comspec() {
  const auto comspec = Environment("COMSPEC=");
  return comspec.value_or("C:\\windows\\system32\\cmd.exe");
}

// What the child wrote to the screen, captured.
std::string Captured(const std::string& program, const std::vector<std::string>& arguments) {
  std::string screen;
  RunChild(program, arguments, host::kWorkingDirectory, ChildScreen::kCaptured,
           [&](std::string_view bytes) { screen.append(bytes); });
  return screen;
}

// The DOS code of a start that failed, sorted as a child program's start;
// -1 when it started.
int CodeOfFailedStart(const std::string& program) {
  const ChildEnd failed = RunChild(program, {"/C", "echo never"}, host::kWorkingDirectory,
                                   ChildScreen::kCaptured, [](std::string_view) {});
  if (!failed.error.failed()) return -1;
  return dos::FailureOf(failed.error,
                        failed.starting ? dos::HostService::kChildStart : dos::HostService::kFiles)
      .code;
}

std::string ExecutablesDirectory() {
  lean::Text directory;
  EXPECT_FALSE(ExecutableDirectory(directory).failed());
  return std::string(directory);
}

TEST(EnvironmentValue, NamesHaveNoCaseOnWindowsButMustBeWhole) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"TallyUp_Probe", L"C:\\x y\\\u00e9"));
  EXPECT_EQ(Environment("TALLYUP_PROBE="), "C:\\x y\\\xc3\xa9");
  EXPECT_EQ(Environment("TALLYUP_PROB="), std::nullopt);
  EXPECT_EQ(Environment("TALLYUP_PROBE_="), std::nullopt);
  SetEnvironmentVariableW(L"TallyUp_Probe", nullptr);
  EXPECT_EQ(Environment("TALLYUP_PROBE="), std::nullopt);
  // Windows' own spelling is "ComSpec".
  EXPECT_TRUE(Environment("COMSPEC="));
}

TEST(RunChild, TheCommandReachesTheInterpreterAsItStands) {
  EXPECT_EQ(Captured(Comspec(), {"/C", "echo \"a  b\"  c"}), "\"a  b\"  c\r\n");
  // The listing's own redirection is the interpreter's to make.
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  const std::string scratch = std::string(directory) + "tallyup-process-test.txt";
  DeleteFileA(scratch.c_str());
  EXPECT_EQ(Captured(Comspec(), {"/C", "echo one >>\"" + scratch + "\""}), "");
  EXPECT_EQ(Captured(Comspec(), {"/C", "echo two >>\"" + scratch + "\""}), "");
  EXPECT_EQ(Captured(Comspec(), {"/C", "type \"" + scratch + "\""}), "one \r\ntwo \r\n");
  DeleteFileA(scratch.c_str());
}

// The program carries it there, with cmd.exe's CR LF made the LF that ends
// the program's own lines.
TEST(RunChild, ScreenOutputGoesToStandardErrorWhenNotCaptured) {
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  const std::string path = std::string(directory) + "tallyup-stderr-test.txt";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  &inherited, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, file);
  bool called = false;
  RunChild(Comspec(), {"/C", "echo to the screen"}, host::kWorkingDirectory,
           ChildScreen::kStandardError, [&](std::string_view) { called = true; });
  SetStdHandle(STD_ERROR_HANDLE, saved);
  char bytes[64] = {};
  DWORD n = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ReadFile(file, bytes, sizeof bytes - 1, &n, nullptr);
  ::CloseHandle(file);
  DeleteFileA(path.c_str());
  EXPECT_FALSE(called);
  EXPECT_EQ(std::string(bytes, n), "to the screen\n");
}

TEST(RunChild, AProgramThatCannotBeStartedSaysWhyInDosCodes) {
  EXPECT_EQ(CodeOfFailedStart("C:\\no\\such\\interpreter.exe"), dos::kPathNotFound);
  EXPECT_EQ(CodeOfFailedStart(ExecutablesDirectory() + "\\no-such-interpreter.exe"),
            dos::kFileNotFound);
  // A directory: Windows says access denied, wine an invalid handle; either
  // way the program is not started for want of something else than memory.
  const int code = CodeOfFailedStart(ExecutablesDirectory());
  EXPECT_NE(code, -1);
  EXPECT_NE(code, dos::kInsufficientMemory);
}

TEST(CommandTail, TakesTheCommandLineAsTyped) {
  const std::string program = TALLYUP_PRINT_COMMAND_TAIL;
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
    const char* why;
  } cases[] = {
      {.arguments = {"index"}, .tail = "index", .why = "one word"},
      {.arguments = {"index", "page"}, .tail = "index page", .why = "two words, one blank"},
      {.arguments = {" index  page "},
       .tail = "index  page ",
       .why = "blanks stay but those after the name"},
      {.arguments = {"\"my page\""}, .tail = "\"my page\"", .why = "quotes stay"},
      {.arguments = {"\xc3\xa9t\xc3\xa9"},
       .tail = "\xc3\xa9t\xc3\xa9",
       .why = "UTF-8 in, UTF-8 out"},
      {.arguments = {std::string(200, 'x')},
       .tail = std::string(127, 'x'),
       .why = "cut at DOS's limit"},
      {.tail = "", .why = "nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(Captured(program, c.arguments), c.tail) << c.why;
}

// cmd.exe gets /D before the command, so that no AutoRun entry of the
// registry runs first; any other program gets the arguments alone. The
// probe, copied under each name, writes down what it was handed.
TEST(RunChild, CmdIsToldToRunNoAutoRunEntry) {
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  const std::string folder = std::string(directory) + "tallyup-cmd-test";
  CreateDirectoryA(folder.c_str(), nullptr);
  const struct {
    const char* name;
    const char* tail;
  } cases[] = {
      {.name = "cmd.exe", .tail = "/D /C echo x"},  {.name = "CMD.EXE", .tail = "/D /C echo x"},
      {.name = "Cmd", .tail = "/D /C echo x"},      {.name = "tallycmd.exe", .tail = "/C echo x"},
      {.name = "cmd.exe.exe", .tail = "/C echo x"}, {.name = "cmd2.exe", .tail = "/C echo x"},
  };
  for (const auto& c : cases) {
    const std::string copy = folder + "\\" + c.name;
    ASSERT_TRUE(CopyFileA(TALLYUP_PRINT_COMMAND_TAIL, copy.c_str(), FALSE)) << c.name;
    EXPECT_EQ(Captured(copy, {"/C", "echo x"}), c.tail) << c.name;
    DeleteFileA(copy.c_str());
  }
  RemoveDirectoryA(folder.c_str());
}

// The options are read from words split as the C library splits them, and
// the page's tail is the command line as typed after the words they took.
TEST(CommandTail, WordsAsTheCLibrarySplitsThemAndTheTailAfterThem) {
  const std::string program = TALLYUP_PRINT_COMMAND_TAIL;
  const struct {
    std::vector<std::string> arguments;
    const char* skip;
    std::string printed;
    const char* why;
  } cases[] = {
      {.arguments = {"-q", "index"}, .skip = "1", .printed = "-q|index|index", .why = "two words"},
      {.arguments = {"-C", "\"D:\\my site\"", "index  page"},
       .skip = "2",
       .printed = "-C|D:\\my site|index|page|index  page",
       .why = "a quoted word keeps its blank, and the tail its runs of blanks"},
      {.arguments = {"-C", "a\"b c\"d", "x"},
       .skip = "2",
       .printed = "-C|ab cd|x|x",
       .why = "quotes inside a word"},
      {.arguments = {"-C", "\"a\\\"b\"", "x"},
       .skip = "2",
       .printed = "-C|a\"b|x|x",
       .why = "an escaped quote"},
      {.arguments = {"-C", "a\\\\\"b c\"", "x"},
       .skip = "2",
       .printed = "-C|a\\b c|x|x",
       .why = "a pair of backslashes"},
      {.arguments = {"-C", "C:\\dir\\", "x"},
       .skip = "2",
       .printed = "-C|C:\\dir\\|x|x",
       .why = "backslashes alone"},
      {.arguments = {"--check", "\"my page\""},
       .skip = "1",
       .printed = "--check|my page|\"my page\"",
       .why = "the tail keeps its quotes"},
      {.arguments = {"-q"}, .skip = "1", .printed = "-q|", .why = "nothing after the options"},
  };
  SetEnvironmentVariableW(L"TALLYUP_PROBE_WORDS", L"0");
  for (const auto& c : cases) {
    SetEnvironmentVariableA("TALLYUP_PROBE_WORDS", c.skip);
    EXPECT_EQ(Captured(program, c.arguments), c.printed) << c.why;
  }
  SetEnvironmentVariableW(L"TALLYUP_PROBE_WORDS", nullptr);
}

TEST(CommandTail, AProgramNameInQuotesEndsAtItsClosingQuote) {
  // A copy of the probe in a directory whose name has a blank: its name
  // is quoted on the command line.
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  const std::string folder = std::string(directory) + "tallyup tail test";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "\\print tail.exe";
  ASSERT_TRUE(CopyFileA(TALLYUP_PRINT_COMMAND_TAIL, copy.c_str(), FALSE));
  EXPECT_EQ(Captured(copy, {"index"}), "index");
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace host
