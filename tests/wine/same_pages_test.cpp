// The Windows program under wine, with tallycmd.exe and with wine's cmd.exe
// as its interpreter, runs each site of a table as the Linux program runs
// it: the same page byte for byte, the same files left behind, the same
// exit status, and what it says on standard error in the same words.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "tests/tools/site_tools.h"
#include "tests/wine/run_comparison.h"
#include "tests/wine/windows_programs.h"

namespace {

using test_tools::CrLf;
using test_tools::Fill;
using test_tools::Lf;
using test_tools::ListFile;
using test_tools::MakeDirectory;
using test_tools::Page;
using test_tools::WriteFile;
using wine::Interpreter;

struct Site {
  const char* name;
  std::function<void(const std::string& dir)> make;
  std::vector<std::string> args = {"index"};
  // cmd.exe words its messages ("File Not Found") as tallycmd does not, so
  // the screen is compared only where no listing has one to show.
  bool quietListings = true;
  // The last directory's listing names the same entries. cmd.exe writes
  // them in the host's order and ends its echo with a blank, so with it
  // the names are compared sorted; a listing of full names (/S) holds the
  // site's host path.
  bool sameScratchListing = true;
  // Why cmd.exe counts another number, where it is Windows' own rule.
  const char* cmdCountsOtherwise = nullptr;
  // The page's list section, where the site is about what is counted.
  std::vector<std::string> list = {};
};

void PrintTo(const Site& site, std::ostream* out) { *out << site.name; }

void MakeExample(const std::string& dir) {
  std::filesystem::copy(test_tools::SourceDir() + "/examples/site", dir,
                        std::filesystem::copy_options::recursive);
}

// A page of a few lines around the markers, with an old list.
std::string SmallPage() { return Page({"<HTML>", "<UL>"}, {"<LI>old</LI>"}, {"</UL>", "</HTML>"}); }

const Site kSites[] = {
    {.name = "TheExampleSite", .make = MakeExample},
    {.name = "EachKindOfPath",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/twelve", 12);
           MakeDirectory(dir + "/empty");
           Fill(dir + "/zips", 3, "a");
           for (const char* name : {"b.zip", "c.ZIP", "d.txt"})
             WriteFile(dir + "/zips/" + name, "");
           Fill(dir + "/mixed", 2);
           MakeDirectory(dir + "/mixed/inner");
           WriteFile(dir + "/index.dat", ListFile("Total:", "files",
                                                  {{"Twelve:", "twelve", "files"},
                                                   {"Empty:", "empty", "files"},
                                                   {"Zips:", "zips\\*.zip", "files"},
                                                   {"Upper:", "ZIPS\\*.ZIP", "files"},
                                                   {"Files and a directory:", "mixed", "entries"},
                                                   {"Back again:", "mixed\\inner\\..", "entries"},
                                                   {"Again:", ".\\twelve", "files"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "AnExtensionLongerThanThree",
     .make =
         [](const std::string& dir) {
           for (const char* name : {"a.zip", "b.zipx", "c.htm", "d.html"})
             WriteFile(dir + "/" + name, "");
           WriteFile(dir + "/index.dat",
                     ListFile("T:", "t", {{"Zips:", "*.zip", "f"}, {"Pages:", "*.htm", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"index"},
     .cmdCountsOtherwise =
         "cmd.exe under wine matches *.zip with b.zipx and *.htm with d.html, as Windows' cmd.exe "
         "does where names have short forms (B~1.ZIP); tallycmd.exe matches the name itself, as "
         "DOS "
         "and the Linux program do"},
    {.name = "ASwitchOnlyCmdKnows",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 3);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"A:", "a /o", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"index"},
     .quietListings = false,
     .cmdCountsOtherwise =
         "cmd.exe sorts by /O and counts the 3 names; tallycmd.exe knows /B, /S and /A, takes /o "
         "for a second path and counts 0, as the Linux program does"},
    {.name = "APathThatNamesNothingIsCountedZero",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 2);
           WriteFile(dir + "/index.dat", ListFile("T:", "t",
                                                  {{"A:", "a", "f"},
                                                   {"Missing:", "nowhere", "f"},
                                                   {"No match:", "a\\*.zip", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"index"},
     .quietListings = false},
    {.name = "HiddenEntriesAreLeftOutUnlessAsked",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/hidden", 2);
           WriteFile(dir + "/hidden/.secret", "");
           MakeDirectory(dir + "/hidden/.private");
           WriteFile(dir + "/index.dat", ListFile("T:", "t",
                                                  {{"Shown:", "hidden", "f"},
                                                   {"All:", "hidden /a", "f"},
                                                   {"Hidden only:", "hidden /a:h", "f"},
                                                   {"Directories:", "hidden /a:d", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "ASubtreeWithItsDirectories",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/tree", 2);
           Fill(dir + "/tree/one", 3);
           Fill(dir + "/tree/one/two", 4);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"All:", "tree /s", "entries"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"index"},
     .sameScratchListing = false},
    // A name that holds a comma is one entry: cmd.exe lists it as it is,
    // tallycmd.exe with "_" for the comma, and both count its one line.
    {.name = "NamesWithCommasCountOneEach",
     .make =
         [](const std::string& dir) {
           test_tools::MakeDirectory(dir + "/odd");
           for (const char* name : {"a,b.txt", "c,d,e.txt", "plain.txt", "x;y.txt", "q=r.txt"})
             WriteFile(dir + "/odd/" + name, "");
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"Odd:", "odd", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"index"},
     .sameScratchListing = false,
     .list = {"Odd: 5 f", "T: 5 t"}},
    // A path that holds a blank, ";", "=" or "," is the one path for both
    // interpreters, written as it is or in the quotes that reach them.
    {.name = "PathsWithBlanksAndSeparators",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/my files", 3);
           Fill(dir + "/my files/inner", 2);
           Fill(dir + "/a;b", 2);
           Fill(dir + "/a=b", 1);
           Fill(dir + "/c,d", 4);
           Fill(dir + "/Program Files (x86)", 5);
           WriteFile(dir + "/index.dat",
                     ListFile("T:", "t",
                              {{"Plain:", "my files", "f"},
                               {"In the list file's quotes:", "\"my files\"", "f"},
                               {"In quotes that reach the interpreter:", ".\\\"my files\"", "f"},
                               {"A switch behind:", "my files /s", "f"},
                               {"A wildcard:", "my files\\f*", "f"},
                               {"Words:", "Program Files (x86)", "f"},
                               {"Semicolon:", "a;b", "f"},
                               {"Equals:", "a=b", "f"},
                               {"Comma:", "\"c,d\"", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"index"},
     .list = {"Plain: 4 f", "In the list file's quotes: 4 f",
              "In quotes that reach the interpreter: 4 f", "A switch behind: 6 f",
              "A wildcard: 3 f", "Words: 5 f", "Semicolon: 2 f", "Equals: 1 f", "Comma: 4 f",
              "T: 33 t"}},
    {.name = "NamesInAnyCase",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/Files/Util", 5);
           WriteFile(dir + "/Index.Dat", ListFile("T:", "t",
                                                  {{"Upper:", "FILES\\UTIL", "f"},
                                                   {"Lower:", "files\\util", "f"},
                                                   {"Mixed:", "fIlEs\\uTiL\\F*", "f"}}));
           WriteFile(dir + "/INDEX.htm", SmallPage());
         },
     .args = {"InDeX"}},
    {.name = "UnixText",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 3);
           WriteFile(dir + "/index.dat", Lf({"-", "Total:", "files", "A:", "a", "files"}));
           WriteFile(dir + "/index.htm", Lf({"<UL>", "<!--#LIST -->", "old", "<!--#ENDLIST -->"}) +
                                             "</UL>\r\nno line end");
         }},
    {.name = "QuotedFieldsAndLongLines",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 1);
           WriteFile(dir + "/index.dat",
                     CrLf({"-", "\"<P>Files, all of them:\"", "</P>", "\"<LI>A, the first:\"", "a",
                           "\"files, \"\"quoted\"\"</LI>\""}));
           WriteFile(dir + "/index.htm", Page({std::string(5000, 'h'), "a, b and \"c\""}, {},
                                              {std::string(70000, 't')}));
         }},
    {.name = "ManyRecords",
     .make =
         [](const std::string& dir) {
           std::vector<test_tools::Record> records;
           for (int i = 1; i <= 25; ++i) {
             const std::string name = std::string("d") + std::to_string(i);
             Fill(dir + "/" + name, i);
             records.push_back({"<LI>" + name + ":", name, "files</LI>"});
           }
           WriteFile(dir + "/index.dat", ListFile("Total:", "files", records));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "APageInASubdirectoryKeepsTheScratchFilesHere",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/sub/files", 4);
           WriteFile(dir + "/sub/index.dat", ListFile("T:", "t", {{"A:", "sub\\files", "f"}}));
           WriteFile(dir + "/sub/index.htm", SmallPage());
         },
     .args = {"sub\\index"}},
    // A listing path that cmd.exe would read as more commands stops the run
    // before its listing, whichever interpreter COMSPEC names.
    {.name = "ListingPathsThatWouldRunMoreCommands",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/files/util", 2);
           WriteFile(dir + "/index.dat",
                     ListFile("T:", "t",
                              {{"A:", "files\\util", "f"},
                               {"B:", "files\\util & echo INJECTED >marker.txt & rem", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "APipeInAListingPath",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/x", 2);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"A:", "x | del *.*", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "AVariableInAListingPath",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/x", 2);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"A:", "x%COMSPEC%", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "APageThatIsNotThere",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 1);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"A:", "a", "f"}}));
         }},
    {.name = "AListFileThatIsNotThere",
     .make = [](const std::string& dir) { WriteFile(dir + "/index.htm", SmallPage()); }},
    {.name = "APageWithoutAnEndMarker",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 1);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"A:", "a", "f"}}));
           WriteFile(dir + "/index.htm", CrLf({"<UL>", "<!--#LIST -->", "old"}));
         }},
    {.name = "AListFileCutShort",
     .make =
         [](const std::string& dir) {
           WriteFile(dir + "/index.dat", CrLf({"-", "Total:", "files", "A:", "a"}));
           WriteFile(dir + "/index.htm", SmallPage());
         }},
    {.name = "ANameNoDosNameMayHold",
     .make = [](const std::string& dir) { WriteFile(dir + "/index.htm", SmallPage()); },
     .args = {"in*dex"}},
    {.name = "ANameTooLong",
     .make = [](const std::string& dir) { WriteFile(dir + "/index.htm", SmallPage()); },
     .args = {"indexpage"}},
    // The options: a page that would stay the same left alone, --check and
    // --diff, --strict with a warning, -q and -C.
    {.name = "AnUnchangedPage",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 2);
           WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"A:", "a", "f"}}));
           WriteFile(dir + "/index.htm", Page({"<UL>"}, {"A: 2 f", "T: 2 t"}, {"</UL>"}));
         }},
    {.name = "TheCheckOfAChangedPage", .make = MakeExample, .args = {"--check", "index"}},
    {.name = "TheDiffOfAChangedPage", .make = MakeExample, .args = {"--diff", "index"}},
    {.name = "AWarningWithStrict",
     .make =
         [](const std::string& dir) {
           Fill(dir + "/a", 2);
           WriteFile(dir + "/index.dat",
                     ListFile("T:", "t", {{"A:", "a", "f"}, {"Gone:", "renamed", "f"}}));
           WriteFile(dir + "/index.htm", SmallPage());
         },
     .args = {"--strict", "index"},
     .quietListings = false},
    {.name = "AQuietRunInAnotherDirectory",
     .make = [](const std::string& dir) { MakeExample(dir + "/site"); },
     .args = {"-q", "-C", "site", "index"}},
    {.name = "TheUsageScreen", .make = [](const std::string&) {}, .args = {}},
    {.name = "TheHelpScreen", .make = [](const std::string&) {}, .args = {"--help"}},
    {.name = "TheVersion", .make = [](const std::string&) {}, .args = {"--version"}},
};

// A scratch listing's lines without trailing blanks, sorted.
std::vector<std::string> SortedNames(const std::string& listing) {
  if (!test_tools::Exists(listing)) return {};
  auto lines = test_tools::Lines(test_tools::ReadFile(listing));
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class WineSamePages : public testing::TestWithParam<std::tuple<Site, Interpreter>> {};

TEST_P(WineSamePages, AsTheLinuxProgram) {
  const auto& [site, interpreter] = GetParam();
  if (interpreter == Interpreter::kCmd && site.cmdCountsOtherwise) {
    GTEST_SKIP() << site.cmdCountsOtherwise;
  }
  test_tools::TempDir linuxDir;
  std::optional<test_tools::TempDir> windowsDir;
  site.make(linuxDir.path());
  const auto expected = test_tools::RunTallyup(linuxDir.path(), site.args);
  test_tools::RunResult result;
  // Once more on a fresh copy of the site when wine, not the program,
  // failed to start the interpreter.
  for (int attempt = 0; attempt < 2; ++attempt) {
    windowsDir.emplace();
    site.make(windowsDir->path());
    result = wine::RunWindowsTallyup(windowsDir->path(), site.args, interpreter);
    if (!wine::WineCouldNotStartTheInterpreter(result)) break;
    std::cerr << "wine could not start the interpreter: the site is run again\n" << result.err;
  }
  if (!site.list.empty()) {
    EXPECT_EQ(test_tools::ListSection(test_tools::ReadFile(linuxDir / "index.htm")), site.list);
  }
  EXPECT_EQ(result.exitCode, expected.exitCode) << result.out << result.err;
  std::vector<std::string> left;
  if (interpreter != Interpreter::kTallycmd || !site.sameScratchListing) left.push_back("spit.dog");
  EXPECT_EQ(wine::Tree(windowsDir->path(), left), wine::Tree(linuxDir.path(), left));
  if (interpreter == Interpreter::kCmd && site.sameScratchListing) {
    EXPECT_EQ(SortedNames(*windowsDir / "spit.dog"), SortedNames(linuxDir / "spit.dog"));
  }
  if (interpreter == Interpreter::kTallycmd || site.quietListings) {
    EXPECT_EQ(result.out, expected.out);
  }
  EXPECT_EQ(wine::HostNeutralLines(result.err), wine::HostNeutralLines(expected.err)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(, WineSamePages,
                         testing::Combine(testing::ValuesIn(kSites),
                                          testing::Values(Interpreter::kTallycmd,
                                                          Interpreter::kCmd)),
                         [](const testing::TestParamInfo<WineSamePages::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  wine::NameOf(std::get<1>(info.param));
                         });

// The README's Task Scheduler line, as the task runs it: cmd.exe with the
// line after /tr, the redirections its own. cmd.exe leaves the blank before
// each redirection it takes away in tallyup.exe's command line, and the
// run updates the page all the same, with its text in the log. With
// tallycmd.exe the line sets COMSPEC first, as the README's line for it does.
class WineTaskScheduler : public testing::TestWithParam<Interpreter> {};

// The task's command line, with the site, the program and the log put in
// for the README's: the words of the line, as typed.
std::vector<std::string> TaskWords(std::string task, Interpreter interpreter,
                                   const std::string& site, const std::string& log) {
  const std::vector<std::pair<std::string, std::string>> replacements = {
      {"D:\\www", wine::WindowsPath(site)},
      {"C:\\tallyup\\tallyup.exe", wine::WindowsPath(wine::WindowsProgram("tallyup.exe"))},
      {"D:\\logs\\tallyup.log", wine::WindowsPath(log)},
      {"cmd /c ", interpreter == Interpreter::kCmd
                      ? "cmd /c "
                      : "cmd /c set COMSPEC=" +
                            wine::WindowsPath(wine::WindowsProgram("tallycmd.exe")) + "&& "}};
  for (const auto& [from, to] : replacements) {
    const auto at = task.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << task;
    if (at != std::string::npos) task.replace(at, from.size(), to);
  }
  std::vector<std::string> words = {TALLYUP_WINE};
  for (std::size_t at = 0; at < task.size();) {
    const std::size_t end = std::min(task.find(' ', at), task.size());
    words.push_back(task.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

TEST_P(WineTaskScheduler, TheReadmesLineUpdatesThePageAndLogsTheRun) {
  const std::string documented = test_tools::DocumentedLine("README.md", "schtasks /create ");
  const auto taskStart = documented.find("/tr \"");
  ASSERT_NE(taskStart, std::string::npos) << documented;
  std::string task = documented.substr(taskStart + 5);
  ASSERT_TRUE(task.ends_with('"')) << task;
  task.pop_back();
  test_tools::TempDir linuxDir;
  MakeExample(linuxDir.path());
  const auto expected = test_tools::RunTallyup(linuxDir.path(), {"index"});
  ASSERT_EQ(expected.exitCode, 0) << expected.out;

  std::optional<test_tools::TempDir> windowsDir, logs;
  test_tools::RunResult result;
  std::string log;
  // Once more on a fresh copy when wine, not the program, failed to start
  // the interpreter.
  for (int attempt = 0; attempt < 2; ++attempt) {
    windowsDir.emplace();
    logs.emplace();
    MakeExample(windowsDir->path());
    result = test_tools::Run(TaskWords(task, GetParam(), windowsDir->path(), *logs / "tallyup.log"),
                             {.env = wine::WineEnvironment()});
    log = test_tools::ReadFile(*logs / "tallyup.log");
    if (!wine::WineCouldNotStartTheInterpreter({result.exitCode, 0, log, log})) break;
  }
  EXPECT_EQ(result.exitCode, 0) << task << "\n" << log;
  EXPECT_EQ(test_tools::ReadFile(*windowsDir / "index.htm"),
            test_tools::ReadFile(linuxDir / "index.htm"));
  EXPECT_NE(log.find("\nFINISHED!\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(, WineTaskScheduler,
                         testing::Values(Interpreter::kTallycmd, Interpreter::kCmd),
                         [](const testing::TestParamInfo<Interpreter>& info) {
                           return wine::NameOf(info.param);
                         });

}  // namespace
