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
      {.line = "/C dir /b files\\util >>spit.dog",
       .taken = true,
       .command = "dir /b files\\util >>spit.dog",
       .why = "as sent"},
      {.line = "/c  echo  a  b ",
       .taken = true,
       .command = "echo  a  b ",
       .why = "blanks inside and at the end stay"},
      {.line = "/C\tdel x", .taken = true, .command = "del x", .why = "a tab after the switch"},
      {.line = "/C \"a b\" & x",
       .taken = true,
       .command = "\"a b\" & x",
       .why = "quotes and syntax stay for the parser"},
      {.line = "/C", .taken = true, .command = "", .why = "no command"},
      {.line = "/Cdir", .taken = false, .command = "", .why = "the switch is a word of its own"},
      {.line = "/K dir", .taken = false, .command = "", .why = "another switch"},
      {.line = "", .taken = false, .command = "", .why = "nothing at all"},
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
