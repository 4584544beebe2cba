// Counting directories through the companion interpreter, end to end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "tests/e2e/site.h"
#include "tests/tools/tmux_session.h"

namespace {

using e2e::ListSection;
using e2e::Record;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

TEST(Counting, WhatEachKindOfPathCounts) {
  TempDir site;
  e2e::Fill(site / "twelve", 12);
  test_tools::MakeDirectory(site / "empty");
  e2e::Fill(site / "zips", 3, "a");
  for (const char* name : {"b.zip", "c.ZIP", "d.txt"})
    WriteFile(site / ("zips/" + std::string(name)), "");
  e2e::Fill(site / "hidden", 2);
  WriteFile(site / "hidden/.secret", "");
  test_tools::MakeDirectory(site / "odd");
  for (const char* name : {"with,comma", "with\"quote", "with\nnewline"}) {
    WriteFile(site / ("odd/" + std::string(name)), "");
  }
  WriteFile(site / "index.dat", e2e::ListFile("Total:", "files",
                                              {
                                                  {"Twelve:", "twelve", "files"},
                                                  {"Empty:", "empty", "files"},
                                                  {"Missing:", "nowhere", "files"},
                                                  {"Zips:", "zips\\*.zip", "files"},
                                                  {"Again:", "twelve", "files"},
                                                  {"Hidden:", "hidden", "files"},
                                                  {"Odd:", "odd", "files"},
                                              }));
  WriteFile(site / "index.htm", e2e::Page({"<UL>"}, {}, {"</UL>"}));
  // Kept from removing its scratch listing at its end, the run leaves it
  // to be looked at.
  const auto result =
      e2e::RunTallyup(site.path(), {"index"}, {.faults = "unlinkat:spit.dog=EPERM"});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")),
            (std::vector<std::string>{"Twelve: 12 files", "Empty: 0 files", "Missing: 0 files",
                                      "Zips: 2 files", "Again: 12 files", "Hidden: 2 files",
                                      "Odd: 3 files", "Total: 31 files"}));
  // The scratch listing holds the last record's listing (in the order of
  // the host's names) and the separator.
  EXPECT_EQ(ReadFile(site / "spit.dog"), "with_newline\r\nwith_quote\r\nwith_comma\r\n---\r\n");
  // A count of 0 is published, and standard error names each such record
  // at the end, after the interpreter's own messages.
  EXPECT_EQ(result.exitCode, 0);
  const std::string warnings =
      "tallyup: warning: INDEX.DAT record 2: empty names no entry; its count is 0\n"
      "tallyup: warning: INDEX.DAT record 3: nowhere names no entry; its count is 0\n";
  EXPECT_TRUE(result.err.ends_with(warnings)) << result.err;
}

// A path of one word may have 107 characters; one that is handed on in
// quotes 105, the two quotes counting toward the command's 124.
// A directory whose host name ends in a dot, beside its sibling without
// the dot: each is counted as itself, in the listing paths and in the
// argument, and "readme." still finds readme where nothing has the dot.
TEST(Counting, ADirectoryWhoseNameEndsInADotIsCountedAsItself) {
  TempDir site;
  e2e::Fill(site / "apache./maven", 1);
  e2e::Fill(site / "apache/maven", 2);
  e2e::Fill(site / "plain", 4);
  for (const char* dir : {"apache.", "apache"}) {
    WriteFile(site / (std::string(dir) + "/index.dat"),
              e2e::ListFile("T:", "t", {{"Here:", std::string(dir) + "\\maven", "f"}}));
    WriteFile(site / (std::string(dir) + "/index.htm"), e2e::Page({}, {"old"}, {"end"}));
  }
  WriteFile(site / "index.dat", e2e::ListFile("T:", "t",
                                              {{"Dotted:", "apache.", "f"},
                                               {"Sibling:", "apache", "f"},
                                               {"Dotted below:", "APACHE.\\maven", "f"},
                                               {"Sibling below:", "apache\\maven", "f"},
                                               {"All below:", "apache. /s", "f"},
                                               {"DOS reading:", "plain.", "f"}}));
  WriteFile(site / "index.htm", e2e::Page({}, {"old"}, {"end"}));
  auto result = e2e::RunTallyup(site.path(), {"index"});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")),
            (std::vector<std::string>{"Dotted: 3 f", "Sibling: 3 f", "Dotted below: 1 f",
                                      "Sibling below: 2 f", "All below: 4 f", "DOS reading: 4 f",
                                      "T: 17 t"}));
  for (const auto& [dir, count] : {std::pair{"apache.", 1}, {"apache", 2}}) {
    result = e2e::RunTallyup(site.path(), {std::string(dir) + "\\index"});
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << dir << "\n" << result.out;
    const std::string line = "Here: " + std::to_string(count) + " f";
    EXPECT_EQ(ListSection(ReadFile(site / (std::string(dir) + "/index.htm"))),
              (std::vector<std::string>{line, "T: " + std::to_string(count) + " t"}))
        << dir;
  }
}

TEST(Counting, TheLongestListingPathIsListedAndOneMoreStopsTheRun) {
  const struct {
    const char* directory;
    std::size_t longest;
  } cases[] = {{.directory = "sub", .longest = 107}, {.directory = "my file", .longest = 105}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    TempDir site;
    e2e::Fill(site / c.directory, 4);
    std::string path = c.directory;
    while (path.size() < c.longest) path = "./" + path;
    ASSERT_EQ(path.size(), c.longest);
    WriteFile(site / "index.dat", e2e::ListFile("T:", "t", {{"Sub:", path, "files"}}));
    WriteFile(site / "index.htm", e2e::Page({}, {}, {"end"}));
    auto result = e2e::RunTallyup(site.path(), {"index"});
    ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
    EXPECT_EQ(ListSection(ReadFile(site / "index.htm"))[0], "Sub: 4 files");

    WriteFile(site / "index.dat", e2e::ListFile("T:", "t", {{"Sub:", "." + path, "files"}}));
    WriteFile(site / "spit.dog", "left by an earlier run\r\n");
    result = e2e::RunTallyup(site.path(), {"index"});
    EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(5, 56));
    EXPECT_FALSE(test_tools::Exists(site / "spit.dog")) << "the delete command ran first";
  }
}

// With /S every entry of a tree of any depth is counted; a directory below
// that the run's user may not open is named on standard error with its
// record, and the rest is counted and published: a count is never short
// without a word, and the run finishes.
TEST(Counting, ATreeIsCountedWholeAndADirectoryTheWalkCannotOpenIsWarned) {
  TempDir home;
  const std::string site = home / "site";
  test_tools::MakeChain(site + "/deep", 3000, {0, 1500, 3000});
  e2e::Fill(site + "/tree", 2);
  e2e::Fill(site + "/tree/locked", 3);
  e2e::Fill(site + "/tree/open", 1);
  WriteFile(site + "/index.dat", e2e::ListFile("T:", "t",
                                               {{"Deep:", "deep /s", "f"},
                                                {"Tree:", "tree /s", "f"},
                                                {"Locked:", "tree\\locked", "f"}}));
  WriteFile(site + "/index.htm", e2e::Page({}, {"old"}, {"end"}));
  test_tools::RunOptions options;
  if (geteuid() == 0) {
    // Run as a user who owns the site and may not open root's directory.
    options.user = 1234;
    options.env = {"HOME=" + home.path()};
    options.unset = {"XDG_CONFIG_HOME"};
    chmod(home.path().c_str(), 0755);
    for (const char* own : {"", "/index.dat", "/index.htm"}) {
      ASSERT_EQ(chown((site + own).c_str(), *options.user, *options.user), 0);
    }
    chmod((site + "/tree/locked").c_str(), 0700);
  } else {
    chmod((site + "/tree/locked").c_str(), 0);
  }
  const auto result = e2e::RunTallyup(site, {"index"}, options);
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out << result.err;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ListSection(ReadFile(site + "/index.htm")),
            (std::vector<std::string>{"Deep: 3003 f", "Tree: 5 f", "Locked: 0 f", "T: 3008 t"}));
  const std::string locked = "C:" + site + "/tree/locked";
  std::string dosLocked;
  for (const char c : locked) dosLocked += c == '/' ? '\\' : c;
  EXPECT_NE(result.err.find("tallyup: warning: INDEX.DAT record 2: the listing of tree /s may be "
                            "short (it said: Directory not listed - " +
                            dosLocked + ": Access denied)\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("tallyup: warning: INDEX.DAT record 3: tree\\locked names no entry"),
            std::string::npos)
      << result.err;
  // As every warning, it fails a run that asks for it, the page as it was.
  const std::string page = ReadFile(site + "/index.htm");
  const auto strict = e2e::RunTallyup(site, {"--strict", "index"}, options);
  EXPECT_EQ(strict.exitCode, 3) << strict.err;
  EXPECT_EQ(ReadFile(site + "/index.htm"), page);
}

TEST(Counting, AnInterpreterThatCannotBeStartedIsErrorFiveAtStep54) {
  TempDir site;
  WriteFile(site / "index.dat", e2e::ListFile("T:", "t", {{"A:", ".", "files"}}));
  WriteFile(site / "index.htm", e2e::Page({}, {}, {"end"}));
  // Four ways to have no usable interpreter: a missing file, a DOS path that means nothing to the
  // host, a directory, and a file that is no program. The failure shows at step 54, ahead of step
  // 56 where a bad listing path is reported.
  for (const std::string& comspec : {site / "no-such-program", std::string("C:\\COMMAND.COM"),
                                     site.path() /* a directory */, site / "index.dat"}) {
    const auto result = e2e::RunTallyup(site.path(), {"index"}, {.env = {"COMSPEC=" + comspec}});
    EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(5, 54)) << comspec;
  }
}

// The interpreter named by COMSPEC writes down every command it is handed
// before the companion interpreter runs it.
std::string RecordingInterpreter(const TempDir& dir) {
  const std::string script = dir / "recorder";
  // The second argument is the command text. It is printed through %s, so backslashes and percent
  // signs in it are logged as they are. The exec then passes the arguments on unchanged, and the
  // run gets the real interpreter's output and exit status.
  WriteFile(script, "#!/bin/sh\nprintf '%s\\r\\n' \"$2\" >>'" + (dir / "commands") + "'\nexec '" +
                        test_tools::TallycmdExe() + "' \"$@\"\n");
  // Without the execute bit the script could not be started, and the run would end in error 5 at
  // step 54 as in the test above.
  chmod(script.c_str(), 0755);
  return script;
}

// A path that cmd.exe would split into words reaches the interpreter in
// quotes, its switches before or behind them, and is listed as the one
// path it is.
TEST(Counting, APathOfWordsIsHandedOnInQuotesAndListedAsOnePath) {
  TempDir site, tools;
  e2e::Fill(site / "my files", 3);
  e2e::Fill(site / "my files/inner", 2);
  e2e::Fill(site / "a;b=c", 2);
  e2e::Fill(site / "d,e", 1);
  WriteFile(site / "index.dat",
            e2e::ListFile("T:", "t",
                          {{"Plain:", "my files", "f"},
                           {"In the list file's quotes:", "\"my files\"", "f"},
                           {"Quoted for the interpreter:", ".\\\"my files\"", "f"},
                           {"With its switches:", "my files\\*  /s /a:-d", "f"},
                           {"Separators:", "a;b=c", "f"},
                           {"A comma:", "\"d,e\"", "f"},
                           {"One word:", "\"d,e\\f1 /b\"", "f"},
                           {"Switches first:", "/s /a:-d my files\\*", "f"}}));
  WriteFile(site / "index.htm", e2e::Page({}, {"old"}, {"end"}));
  const auto result =
      e2e::RunTallyup(site.path(), {"index"}, {.env = {"COMSPEC=" + RecordingInterpreter(tools)}});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")),
            (std::vector<std::string>{"Plain: 4 f", "In the list file's quotes: 4 f",
                                      "Quoted for the interpreter: 4 f", "With its switches: 5 f",
                                      "Separators: 2 f", "A comma: 1 f", "One word: 1 f",
                                      "Switches first: 5 f", "T: 26 t"}));
  std::vector<std::string> listings;
  for (const std::string& command : e2e::Lines(ReadFile(tools / "commands"))) {
    if (command.starts_with("dir/b ")) listings.push_back(command);
  }
  EXPECT_EQ(listings, (std::vector<std::string>{
                          "dir/b \"my files\" >>spit.dog",
                          "dir/b \"my files\" >>spit.dog",
                          "dir/b .\\\"my files\" >>spit.dog",
                          "dir/b \"my files\\*\"  /s /a:-d >>spit.dog",
                          "dir/b \"a;b=c\" >>spit.dog",
                          "dir/b \"d,e\" >>spit.dog",
                          "dir/b \"d,e\\f1\" /b >>spit.dog",
                          "dir/b /s /a:-d \"my files\\*\" >>spit.dog",
                      }));
}

// Each line of the scratch listing is one entry, whatever its name holds:
// an interpreter that writes names as the host has them (cmd.exe does)
// gives each its one line.
TEST(Counting, EachLineOfTheListingCountsOneWhateverItHolds) {
  TempDir site, tools;
  const std::string script = tools / "names";
  WriteFile(script,
            "#!/bin/sh\ncase \"$2\" in\n  dir/b*) printf 'a,b.txt\\r\\n\"q\".txt\\r\\n,\\r\\n"
            "\"open\\r\\nplain\\r\\n' >>spit.dog ;;\n  *) exec '" +
                test_tools::TallycmdExe() + "' \"$@\" ;;\nesac\n");
  chmod(script.c_str(), 0755);
  WriteFile(site / "index.dat", e2e::ListFile("T:", "t", {{"A:", "x", "f"}}));
  WriteFile(site / "index.htm", e2e::Page({}, {"old"}, {"end"}));
  const auto result = e2e::RunTallyup(site.path(), {"index"}, {.env = {"COMSPEC=" + script}});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out << result.err;
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")),
            (std::vector<std::string>{"A: 5 f", "T: 5 t"}));
}

TEST(Counting, APathTheInterpreterWouldReadAsSyntaxStopsTheRunBeforeItsListing) {
  const std::string paths[] = {
      "x >victim",    "x >>..\\page.htm", "x | del *.*", "nothing || del *.*",
      "x <index.dat", "x & del *.*",      "x ^",         "%COMSPEC%",
      "x \"",         "\"x\r\nrem\"",     "\"x\nrem\"",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TempDir top;
    TempDir tools;
    const std::string site = top / "site";
    e2e::Fill(site + "/x", 2);
    const std::string outsidePage = "<P>the parent's page</P>\r\n";
    WriteFile(top / "page.htm", outsidePage);
    WriteFile(site + "/index.dat",
              e2e::ListFile("T:", "t", {{"A:", "x", "files"}, {"B:", path, "files"}}));
    const std::string page = e2e::Page({}, {"old"}, {"end"});
    WriteFile(site + "/index.htm", page);
    const auto result =
        e2e::RunTallyup(site, {"index"}, {.env = {"COMSPEC=" + RecordingInterpreter(tools)}});
    EXPECT_EQ(e2e::ErrorShown(result.out), std::make_pair(64, 56));
    // The second record's delete command ran before its path was read; no
    // command with its path ever reached the interpreter.
    EXPECT_EQ(e2e::Lines(ReadFile(tools / "commands")),
              (std::vector<std::string>{"if exist spit.dog del spit.dog", "dir/b x >>spit.dog",
                                        "echo --- >>spit.dog", "if exist spit.dog del spit.dog"}));
    EXPECT_EQ(test_tools::ListNames(site),
              (std::vector<std::string>{test_tools::kLockFile, "index.dat", "index.htm", "x"}));
    EXPECT_EQ(test_tools::ListNames(site + "/x"), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(ReadFile(top / "page.htm"), outsidePage);
    EXPECT_EQ(ReadFile(site + "/index.htm"), page);
  }
}

// Whatever a command writes, more than a pipe holds included, reaches the
// log whole and in order, each command's before the next one's, the last
// bytes written just before it ends too; and the run goes on behind it.
TEST(Counting, ACommandsOutputOfAnySizeReachesTheLogWholeAndInOrder) {
  TempDir site, tools;
  e2e::Fill(site / "a", 2);
  const std::string script = tools / "talker";
  WriteFile(script,
            "#!/bin/sh\ncase \"$2\" in\n  dir/b*)\n    i=0\n    while [ $i -lt 3000 ]; do\n"
            "      printf 'line %05d of what the command says, long enough to fill a "
            "pipe\\n' $i\n      i=$((i+1))\n    done\n    printf 'last words\\n' >&2 ;;\n"
            "esac\nexec '" +
                test_tools::TallycmdExe() + "' \"$@\"\n");
  chmod(script.c_str(), 0755);
  WriteFile(site / "index.dat", e2e::ListFile("T:", "t", {{"A:", "a", "f"}, {"B:", "a", "f"}}));
  WriteFile(site / "index.htm", e2e::Page({}, {"old"}, {"end"}));
  const auto result = e2e::RunTallyup(site.path(), {"index"}, {.env = {"COMSPEC=" + script}});
  ASSERT_FALSE(e2e::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")),
            (std::vector<std::string>{"A: 2 f", "B: 2 f", "T: 4 t"}));
  std::string said;
  for (int i = 0; i < 3000; ++i) {
    char line[80];
    std::snprintf(line, sizeof line,
                  "line %05d of what the command says, long enough to fill a pipe\n", i);
    said += line;
  }
  said += "last words\n";
  ASSERT_GT(said.size(), 65536u);
  EXPECT_TRUE(result.err.starts_with(said + said)) << result.err.substr(0, 200);
}

TEST(Counting, InATerminalAMessageStandsAmongTheDotsAndTheDotsGoOnBehindIt) {
  TempDir site;
  e2e::Fill(site / "a", 1);
  // B names nothing and stands between records that count, so the interpreter's message arrives in
  // the middle of the row, with dots still to come.
  WriteFile(site / "index.dat",
            e2e::ListFile(
                "T:", "t",
                {{"A:", "a", "f"}, {"B:", "nothing", "f"}, {"C:", "a", "f"}, {"D:", "a", "f"}}));
  WriteFile(site / "index.htm", e2e::Page({}, {}, {"end"}));
  test_tools::TmuxSession tmux(test_tools::TallyupExe() + " index", site.path());
  tmux.Go();
  ASSERT_TRUE(tmux.WaitForExit());
  const auto rows = tmux.Rows();
  // Two dots stand before the message and three behind it on the same row: the message's line end
  // must not push the later dots onto the next one.
  EXPECT_EQ(rows[1], "** Gathering Up File Information ..File not found...");
  // The warning on the same terminal comes after the screen, never in it.
  EXPECT_EQ(rows[7], "FINISHED!");
  EXPECT_EQ(rows[8],
            "tallyup: warning: INDEX.DAT record 2: nothing names no entry; its count is 0");
}

}  // namespace
