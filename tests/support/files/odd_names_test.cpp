// Odd names through both readings of the one parse: the program's name
// rules (eight and three, upper case, its error numbers) and the
// interpreter's paths (long names, host form). Where both take a name they
// name the same thing; where the program's own rules refuse one, the
// interpreter's reading is still the parse's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/names.h"
#include "support/errors/raise.h"
#include "support/files/file_names.h"
#include "tests/support/files/files_test_support.h"
#include "tests/tools/test_tools.h"

namespace files_test {
namespace {

using Texts = std::vector<std::string>;

const Texts kWorkingDirectory = {"srv", "www"};

struct Reading {
  int error = 0;     // the program's error number, or 0
  Texts components;  // from the root, as each side would look them up on the host
  bool otherDrive = false;
  bool aboveRoot = false;
};

// The program: each component as it looks it up (its own spelling, the
// host's for the working directory's).
Reading ProgramReading(const std::string& name) {
  Reading reading;
  files::DosName dosName;
  reading.error =
      RaisedBy([&] { dosName = files::ApplyNameRules(name, [] { return kWorkingDirectory; }); });
  for (const files::NameComponent& component : dosName.components) {
    reading.components.push_back(component.own);
  }
  return reading;
}

// The interpreter: the long path its commands look up.
Reading InterpreterReading(const std::string& name) {
  const dos::LongPath path = dos::ParseLongPath(name, host::Components(kWorkingDirectory));
  Reading reading;
  for (const lean::Text& component : path.components) reading.components.push_back(component);
  reading.otherDrive = path.otherDrive;
  reading.aboveRoot = path.aboveRoot;
  return reading;
}

TEST(OddNames, BothSidesReadANameAlike) {
  const std::string longComponent(300, 'w');
  const struct {
    const char* why;
    std::string name;
    int programError;  // 0: the program takes it, and names what the interpreter names
    Texts interpreter;
    bool otherDrive = false;
    bool aboveRoot = false;
  } cases[] = {
      // Two characters of which the second is a colon are a drive (the
      // program's reading: DOS's, and no name holds a colon).
      {.why = "a drive that is no letter",
       .name = "1:x",
       .programError = 68,
       .interpreter = {"srv", "www", "x"},
       .otherDrive = true},
      {.why = "another drive from its root",
       .name = "1:\\x",
       .programError = 0,
       .interpreter = {"x"},
       .otherDrive = true},
      {.why = "a drive that is a NUL byte",
       .name = std::string("\0:x", 3),
       .programError = 68,
       .interpreter = {"srv", "www", "x"},
       .otherDrive = true},
      {.why = "the drive alone: its working directory, no file",
       .name = "C:",
       .programError = 64,
       .interpreter = {"srv", "www"}},
      {.why = "the root: a directory, no file",
       .name = "\\",
       .programError = 64,
       .interpreter = {}},
      {.why = "up twice to the root, no file",
       .name = "..\\..",
       .programError = 64,
       .interpreter = {}},
      {.why = "up once", .name = "..", .programError = 0, .interpreter = {"srv"}},
      {.why = "above the root names nothing",
       .name = "..\\..\\..\\x",
       .programError = 64,
       .interpreter = {"x"},
       .aboveRoot = true},
      // One dot in an 8.3 name: the program refuses the second, the
      // interpreter takes the long name.
      {.why = "a second dot",
       .name = "a.b.c",
       .programError = 64,
       .interpreter = {"srv", "www", "a.b.c"}},
      // Trailing dots stay in what both look up: the name as written is
      // looked for first, the name DOS reads it as where nothing has it.
      {.why = "a trailing dot",
       .name = "readme.",
       .programError = 0,
       .interpreter = {"srv", "www", "readme."}},
      {.why = "two trailing dots",
       .name = "readme..",
       .programError = 64,
       .interpreter = {"srv", "www", "readme.."}},
      {.why = "a directory with a trailing dot",
       .name = "sub.\\x",
       .programError = 0,
       .interpreter = {"srv", "www", "sub.", "x"}},
      // "*." and the program's "*" stand for the names without an extension.
      {.why = "a wildcard with a trailing dot",
       .name = "*.",
       .programError = 0,
       .interpreter = {"srv", "www", "*."}},
      // Blanks are part of a name on both sides.
      {.why = "a trailing blank",
       .name = "a ",
       .programError = 0,
       .interpreter = {"srv", "www", "a "}},
      {.why = "a blank before the dot",
       .name = "a .txt",
       .programError = 0,
       .interpreter = {"srv", "www", "a .txt"}},
      // DOS's device names are names like any other on this host.
      {.why = "the console's name",
       .name = "CON",
       .programError = 0,
       .interpreter = {"srv", "www", "CON"}},
      {.why = "the null device's name with an extension",
       .name = "nul.dat",
       .programError = 0,
       .interpreter = {"srv", "www", "nul.dat"}},
      // Over-long: the program keeps eight and three, the interpreter the
      // name as written, which the host refuses past its own limit.
      {.why = "a long name",
       .name = "abcdefghijklmn",
       .programError = 0,
       .interpreter = {"srv", "www", "abcdefghijklmn"}},
      {.why = "a component longer than the host allows",
       .name = longComponent,
       .programError = 0,
       .interpreter = {"srv", "www", longComponent}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Reading program = ProgramReading(c.name);
    const Reading interpreter = InterpreterReading(c.name);
    EXPECT_EQ(program.error, c.programError);
    EXPECT_EQ(interpreter.components, c.interpreter);
    EXPECT_EQ(interpreter.otherDrive, c.otherDrive);
    EXPECT_EQ(interpreter.aboveRoot, c.aboveRoot);
    if (program.error != 0) continue;
    // Where both take the name, they look up the same components; the
    // program's own rule cuts a long one to eight and three.
    ASSERT_EQ(program.components.size(), interpreter.components.size());
    for (std::size_t i = 0; i < program.components.size(); ++i) {
      const std::string& own = program.components[i];
      const std::string& theirs = interpreter.components[i];
      if (own == theirs) continue;
      if (dos::HasWildcards(theirs)) {
        for (const char* entry : {"readme", "readme.txt", "a.b", ".hidden"}) {
          EXPECT_EQ(dos::MatchesWildcard(own, entry), dos::MatchesWildcard(theirs, entry))
              << own << " and " << theirs << " for " << entry;
        }
        continue;
      }
      ASSERT_GT(theirs.size(), 8u) << "component " << i;
      EXPECT_EQ(own, theirs.substr(0, 8) + "." + theirs.substr(8, 3)) << "component " << i;
    }
  }
}

// The same names given to the real programs: the file the program opens is
// the file the interpreter lists, and another drive is refused by both.
class OddNamesOnTheHost : public InTempDir {
 protected:
  std::string Listed(const std::string& name) {
    const test_tools::RunResult result =
        test_tools::Run({test_tools::TallycmdExe(), "/C", "dir/b " + name}, {.cwd = dir_.path()});
    return result.out + result.err;
  }
};

TEST_F(OddNamesOnTheHost, TheProgramAndTheInterpreterReachTheSameFile) {
  Write("README", "r");
  test_tools::MakeDirectory(Path("Sub"));
  Write("Sub/X", "x");
  EXPECT_EQ(files::MakeFullName("readme.").hostPath, "README");
  EXPECT_EQ(Listed("readme."), "README\n");
  EXPECT_EQ(files::MakeFullName("sub.\\x").hostPath, "Sub/X");
  EXPECT_EQ(Listed("sub.\\x"), "X\n");
  EXPECT_EQ(RaisedBy([] { files::MakeFullName("1:x"); }), 68);
  EXPECT_EQ(Listed("1:x"), "Invalid drive specification\n");
}

}  // namespace
}  // namespace files_test
