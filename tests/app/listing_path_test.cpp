#include <gtest/gtest.h>

#include <string>

#include "app/phases/phases.h"

namespace app {
namespace {

TEST(IsInertListingPath, NothingTheInterpreterReadsAsSyntax) {
  const struct {
    std::string path;
    bool inert;
    const char* why;
  } cases[] = {
      {.path = "", .inert = true, .why = "an empty path lists the current directory"},
      {.path = "C:\\FILES\\UTIL", .inert = true, .why = "a DOS path"},
      {.path = "/srv/files/*.zip", .inert = true, .why = "a host path with a wildcard"},
      {.path = "files\\util /s", .inert = true, .why = "a switch"},
      {.path = "\"my files\\new ones\"", .inert = true, .why = "blanks in quotes"},
      {.path = "\"a b\" \"c d\"", .inert = true, .why = "two quoted paths"},
      {.path = "files\\(old) [2] {x} !y! @z $(w) `v` ; , =",
       .inert = true,
       .why = "none of these separates or redirects"},
      {.path = "\xc3\xa9t\xc3\xa9 \xff", .inert = true, .why = "bytes above 7Fh"},
      {.path = "x & del *.*", .inert = false, .why = "& runs a second command"},
      {.path = "x&&del *.*", .inert = false, .why = "&& too"},
      {.path = "nothing || del *.*", .inert = false, .why = "|| runs it when the listing fails"},
      {.path = "x | del *.*", .inert = false, .why = "a pipe"},
      {.path = "x >victim", .inert = false, .why = "a second output"},
      {.path = "x 2>victim", .inert = false, .why = "standard error's output"},
      {.path = "x <index.dat", .inert = false, .why = "an input"},
      {.path = "x ^", .inert = false, .why = "^ escapes the blank before the redirection"},
      {.path = "fil^es", .inert = false, .why = "^ is taken out"},
      {.path = "%COMSPEC%",
       .inert = false,
       .why = "a variable is expanded before anything else is read"},
      {.path = "\"x %PATH% y\"", .inert = false, .why = "also inside quotes"},
      {.path = "100%", .inert = false, .why = "a lone %"},
      {.path = "x\nrem", .inert = false, .why = "a line feed ends cmd's command line"},
      {.path = "x\r\ny", .inert = false, .why = "a CR ends the interpreter's command"},
      {.path = "\"x", .inert = false, .why = "an open quote would hold the redirection"},
      {.path = "\"a\" \"b", .inert = false, .why = "three quotes"},
      {.path = "\"x & y\"", .inert = false, .why = "& inside quotes is still refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInertListingPath(c.path), c.inert) << c.why;
}

// What cmd.exe would split into more than one path goes in quotes, the
// switches before and behind the path staying switches; everything else is
// handed on as written.
TEST(ListingArgument, APathOfMoreWordsIsQuotedAndItsSwitchesStayOutside) {
  const struct {
    std::string path;
    std::string argument;
    const char* why;
  } cases[] = {
      {.path = "files\\util", .argument = "files\\util", .why = "one word"},
      {.path = "", .argument = "", .why = "no path"},
      {.path = "files\\util /s", .argument = "files\\util /s", .why = "a switch behind one word"},
      {.path = "hidden /a:h /b/s",
       .argument = "hidden /a:h /b/s",
       .why = "switches behind one word"},
      {.path = "/srv/files", .argument = "/srv/files", .why = "a host path is one word"},
      {.path = "/s", .argument = "/s", .why = "a switch alone"},
      {.path = "Program Files (x86)", .argument = "\"Program Files (x86)\"", .why = "blanks"},
      {.path = "my  files", .argument = "\"my  files\"", .why = "a run of blanks stays as it is"},
      {.path = "a\tb", .argument = "\"a\tb\"", .why = "a tab"},
      {.path = "a;b", .argument = "\"a;b\"", .why = "a semicolon"},
      {.path = "a=b", .argument = "\"a=b\"", .why = "an equals sign"},
      {.path = "a,b", .argument = "\"a,b\"", .why = "a comma"},
      {.path = "my files /s", .argument = "\"my files\" /s", .why = "the switch stays outside"},
      {.path = "my files\\*.zip /s  /a:-d",
       .argument = "\"my files\\*.zip\" /s  /a:-d",
       .why = "all switches at the end"},
      {.path = "/srv/my files", .argument = "\"/srv/my files\"", .why = "a host path with a blank"},
      {.path = "a b\t", .argument = "\"a b\"\t", .why = "a trailing tab stays outside"},
      {.path = "/s /a", .argument = "/s /a", .why = "switches alone"},
      {.path = "my /s files",
       .argument = "\"my /s files\"",
       .why = "a switch inside is part of the path"},
      {.path = ".\\\"my files\"",
       .argument = ".\\\"my files\"",
       .why = "a path with quotes of its own"},
      {.path = "\"a b\" \"c d\"", .argument = "\"a b\" \"c d\"", .why = "as written, two paths"},
      {.path = "/s files", .argument = "/s files", .why = "a switch before one word"},
      {.path = "/S my files",
       .argument = "/S \"my files\"",
       .why = "a switch before the path stays outside"},
      {.path = "/a:-d /b/s  my files /o:n",
       .argument = "/a:-d /b/s  \"my files\" /o:n",
       .why = "switches on both sides"},
      {.path = "/srv/my files", .argument = "\"/srv/my files\"", .why = "a host path is no switch"},
      {.path = "/srv my files",
       .argument = "\"/srv my files\"",
       .why = "a word that is no switch of DIR's"},
      {.path = "/s /a", .argument = "/s /a", .why = "switches alone, still"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingArgument(c.path), c.argument) << c.why;
}

// A refusal names the first thing the interpreter would read as its own.
TEST(IsInertListingPath, ARefusalNamesWhatTheInterpreterWouldRead) {
  const struct {
    std::string path;
    const char* syntax;
  } cases[] = {
      {.path = "files\\util", .syntax = ""},
      {.path = "x & del *.*", .syntax = "'&'"},
      {.path = "100% |x", .syntax = "'%'"},
      {.path = "x\r\ny", .syntax = "a line end"},
      {.path = "\"a\" \"b", .syntax = "an unpaired double quote"},
  };
  for (const auto& c : cases) EXPECT_EQ(SyntaxInListingPath(c.path), c.syntax) << c.path;
}

}  // namespace
}  // namespace app
