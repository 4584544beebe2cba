#include "app/phases/listing_path.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace app
