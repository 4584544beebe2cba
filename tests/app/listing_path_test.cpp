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
      {"", true, "an empty path lists the current directory"},
      {"C:\\FILES\\UTIL", true, "a DOS path"},
      {"/srv/files/*.zip", true, "a host path with a wildcard"},
      {"files\\util /s", true, "a switch"},
      {"\"my files\\new ones\"", true, "blanks in quotes"},
      {"\"a b\" \"c d\"", true, "two quoted paths"},
      {"files\\(old) [2] {x} !y! @z $(w) `v` ; , =", true, "none of these separates or redirects"},
      {"\xc3\xa9t\xc3\xa9 \xff", true, "bytes above 7Fh"},
      {"x & del *.*", false, "& runs a second command"},
      {"x&&del *.*", false, "&& too"},
      {"nothing || del *.*", false, "|| runs it when the listing fails"},
      {"x | del *.*", false, "a pipe"},
      {"x >victim", false, "a second output"},
      {"x 2>victim", false, "standard error's output"},
      {"x <index.dat", false, "an input"},
      {"x ^", false, "^ escapes the blank before the redirection"},
      {"fil^es", false, "^ is taken out"},
      {"%COMSPEC%", false, "a variable is expanded before anything else is read"},
      {"\"x %PATH% y\"", false, "also inside quotes"},
      {"100%", false, "a lone %"},
      {"x\nrem", false, "a line feed ends cmd's command line"},
      {"x\r\ny", false, "a CR ends the interpreter's command"},
      {"\"x", false, "an open quote would hold the redirection"},
      {"\"a\" \"b", false, "three quotes"},
      {"\"x & y\"", false, "& inside quotes is still refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInertListingPath(c.path), c.inert) << c.why;
}

// What cmd.exe would split into more than one path goes in quotes, the
// switches behind the path staying switches; everything else is handed on
// as written.
TEST(ListingArgument, APathOfMoreWordsIsQuotedAndItsSwitchesStayOutside) {
  const struct {
    std::string path;
    std::string argument;
    const char* why;
  } cases[] = {
      {"files\\util", "files\\util", "one word"},
      {"", "", "no path"},
      {"files\\util /s", "files\\util /s", "a switch behind one word"},
      {"hidden /a:h /b/s", "hidden /a:h /b/s", "switches behind one word"},
      {"/srv/files", "/srv/files", "a host path is one word"},
      {"/s", "/s", "a switch alone"},
      {"Program Files (x86)", "\"Program Files (x86)\"", "blanks"},
      {"my  files", "\"my  files\"", "a run of blanks stays as it is"},
      {"a\tb", "\"a\tb\"", "a tab"},
      {"a;b", "\"a;b\"", "a semicolon"},
      {"a=b", "\"a=b\"", "an equals sign"},
      {"a,b", "\"a,b\"", "a comma"},
      {"my files /s", "\"my files\" /s", "the switch stays outside"},
      {"my files\\*.zip /s  /a:-d", "\"my files\\*.zip\" /s  /a:-d", "all switches at the end"},
      {"/srv/my files", "\"/srv/my files\"", "a host path with a blank"},
      {"a b\t", "\"a b\"\t", "a trailing tab stays outside"},
      {"/s /a", "/s /a", "switches alone"},
      {"my /s files", "\"my /s files\"", "a switch inside is part of the path"},
      {".\\\"my files\"", ".\\\"my files\"", "a path with quotes of its own"},
      {"\"a b\" \"c d\"", "\"a b\" \"c d\"", "as written, two paths"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingArgument(c.path), c.argument) << c.why;
}

// A refusal names the first thing the interpreter would read as its own.
TEST(IsInertListingPath, ARefusalNamesWhatTheInterpreterWouldRead) {
  const struct {
    std::string path;
    const char* syntax;
  } cases[] = {
      {"files\\util", ""},
      {"x & del *.*", "'&'"},
      {"100% |x", "'%'"},
      {"x\r\ny", "a line end"},
      {"\"a\" \"b", "an unpaired double quote"},
  };
  for (const auto& c : cases) EXPECT_EQ(SyntaxInListingPath(c.path), c.syntax) << c.path;
}

}  // namespace
}  // namespace app
