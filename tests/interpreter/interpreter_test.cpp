#include "interpreter/interpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace tallycmd {
namespace {

// The line after the program's name, as Windows hands it over: nothing of
// the command is re-joined or unquoted.
TEST(CommandOfTypedLine, TakesTheCommandAsTyped) {
  const struct {
    const char* line;
    bool taken;
    const char* command;
    const char* why;
  } cases[] = {
      {"/C dir /b files\\util >>spit.dog", true, "dir /b files\\util >>spit.dog", "as sent"},
      {"/c  echo  a  b ", true, "echo  a  b ", "blanks inside and at the end stay"},
      {"/C\tdel x", true, "del x", "a tab after the switch"},
      {"/C \"a b\" & x", true, "\"a b\" & x", "quotes and syntax stay for the parser"},
      {"/C", true, "", "no command"},
      {"/Cdir", false, "", "the switch is a word of its own"},
      {"/K dir", false, "", "another switch"},
      {"", false, "", "nothing at all"},
  };
  for (const auto& c : cases) {
    Text command;
    EXPECT_EQ(CommandOfTypedLine(c.line, command), c.taken) << c.why;
    if (c.taken) {
      EXPECT_EQ(std::string(command), c.command) << c.why;
    }
  }
}

}  // namespace
}  // namespace tallycmd
