// Memory that runs out in the interpreter, in both its builds: the lean one
// and the ordinary one say "Insufficient memory" and end with status 1,
// never by an exception that nothing catches.

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/test_tools.h"

namespace {

using test_tools::RunResult;

constexpr long kKilobyte = 1024;

RunResult Echo(const std::string& interpreter, const std::string& text, long limit) {
  test_tools::RunOptions options;
  options.addressSpaceLimit = limit;
  return test_tools::Run({interpreter, "/C", "echo " + text}, options);
}

// The least address space, to 16 KB, in which the interpreter echoes a word.
long LeastThatRuns(const std::string& interpreter) {
  long fails = 0;
  long runs = 64 * kKilobyte;
  while (Echo(interpreter, "x", runs).exitCode != 0) {
    fails = runs;
    runs *= 2;
    if (runs > 1024 * 1024 * kKilobyte) return 0;
  }
  while (runs - fails > 16 * kKilobyte) {
    const long middle = (fails + runs) / 2;
    (Echo(interpreter, "x", middle).exitCode == 0 ? runs : fails) = middle;
  }
  return runs;
}

TEST(OutOfMemory, BothBuildsOfTheInterpreterSayItAndEnd) {
#ifdef TALLYUP_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address space limit";
#endif
  // A text that the command copies a few times over: more than the little
  // room left beside what a word needs.
  const std::string text(100 * kKilobyte, 'm');
  for (const std::string& interpreter :
       {test_tools::TallycmdExe(), std::string(TALLYCMD_ORDINARY_EXE)}) {
    SCOPED_TRACE(interpreter);
    const long least = LeastThatRuns(interpreter);
    ASSERT_NE(least, 0);
    const RunResult result = Echo(interpreter, text, least + 256 * kKilobyte);
    EXPECT_EQ(result.err, "Insufficient memory\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.signal, 0);
    // With room enough the same command does its work.
    EXPECT_EQ(Echo(interpreter, text, least + 8 * 1024 * kKilobyte).out, text + "\n");
  }
}

}  // namespace
