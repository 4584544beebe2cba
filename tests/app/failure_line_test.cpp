#include "app/failure_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "tests/tools/test_tools.h"

namespace app {
namespace {

TEST(FailureLine, NumbersThenTheFileWhereThereIsOneThenTheReason) {
  const struct {
    int number;
    unsigned step;
    errors::FailureDetail detail;
    const char* line;
  } cases[] = {
      {.number = 53,
       .step = 71,
       .detail = {"INDEX.HTM", "/srv/www/index.htm", ENOENT},
       .line =
           "tallyup: error 53 at step 71: INDEX.HTM (/srv/www/index.htm): cannot open the page: No "
           "such file or directory"},
      // A check of the program's own gives the reason in its words.
      {.number = 62,
       .step = 80,
       .detail = {"INDEX.HTM", "/srv/www/index.htm", 0},
       .line = "tallyup: error 62 at step 80: INDEX.HTM (/srv/www/index.htm): no start marker "
               "<!--#LIST "
               "--> in the page (spelled so, alone on its line)"},
      // A name the rules refuse reaches no host path.
      {.number = 52,
       .step = 20,
       .detail = {"INDEX.HTM.DAT", "", 0},
       .line = "tallyup: error 52 at step 20: INDEX.HTM.DAT: cannot open "
               "the list file: Bad file name or number"},
      // A step that worked on no file, with a number and a cause that have
      // no reason of their own there.
      {.number = 5, .step = 56, .line = "tallyup: error 5 at step 56: Illegal function call"},
      {.number = 5,
       .step = 56,
       .detail = {.cause = errors::Cause::kRootRefused},
       .line = "tallyup: error 5 at step 56: Illegal "
               "function call"},
      // A failure without a number names the machinery's own message.
      {.number = 1001,
       .step = 1242,
       .line = "tallyup: error 1001 at step 1242: String space corrupt"},
      // A cause of the site's own gets its own reason, with what it found.
      {.number = 70,
       .step = 20,
       .detail = {.cause = errors::Cause::kRootRefused, .why = "writable by others (mode 0777)"},
       .line =
           "tallyup: error 70 at step 20: /: writable by others (mode 0777): not running as root "
           "there"},
      {.number = 25,
       .step = 56,
       .detail = {.dosName = "tallycmd",
                  .hostPath = "/usr/bin/tallycmd",
                  .cause = errors::Cause::kInterpreterKilled,
                  .why = "signal 9 (SIGKILL)"},
       .line =
           "tallyup: error 25 at step 56: tallycmd (/usr/bin/tallycmd): the interpreter was killed "
           "by signal 9 (SIGKILL)"},
      {.number = 5,
       .step = 54,
       .detail = {.dosName = "tallycmd", .cause = errors::Cause::kRelativeInterpreter},
       .line = "tallyup: error 5 at step 54: tallycmd: COMSPEC must name the interpreter by an "
               "absolute "
               "path"},
  };
  ASSERT_EQ(chdir("/"), 0);
  for (const auto& c : cases) EXPECT_EQ(FailureLine(c.number, c.step, c.detail), c.line);
}

// A name the site did not know is left out with the ": " behind it; what
// the interpreter said stands in parentheses.
TEST(FailureLine, ReasonsFillInWhatTheSiteKnows) {
  const errors::FailureDetail known{.dosName = "spit.dog",
                                    .hostPath = "/srv/www/spit.dog",
                                    .hostError = EROFS,
                                    .why = "no room",
                                    .record = "INDEX.DAT record 3",
                                    .path = "files\\util",
                                    .said = "Access denied"};
  const struct {
    const char* text;
    errors::FailureDetail detail;
    const char* reason;
  } cases[] = {
      {.text = "{file}: {host}",
       .detail = known,
       .reason = "spit.dog (/srv/www/spit.dog): Read-only file system"},
      {.text = "{file}: {host}", .reason = "Disk full"},
      {.text = "{record}: {path}: {why}{said}",
       .detail = known,
       .reason = "INDEX.DAT record 3: files\\util: no room (it said: Access denied)"},
      {.text = "{record}: {path}: {why}{said}", .reason = ""},
      {.text = "made nothing{said}", .reason = "made nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilledReason(c.text, 61, c.detail), c.reason) << c.text;
}

TEST(FailureLine, WarningsComeFromTheirTable) {
  EXPECT_EQ(WarningLine(errors::Warning::kNothingListed,
                        {.record = "INDEX.DAT record 2", .path = "files\\docs"}),
            "tallyup: warning: INDEX.DAT record 2: files\\docs names no entry; its count is 0");
  EXPECT_EQ(WarningLine(errors::Warning::kRecordsNotRead, {.dosName = "INDEX.DAT"}),
            "tallyup: warning: INDEX.DAT: only the first 1000 records are used; the rest is not "
            "read");
}

// Standard error gets each line whole on one line, nothing in it that acts
// on a terminal, and in the journal the priority of its severity in front.
TEST(FailureLine, StandardErrorTextEscapesAndCarriesThePriorityInTheJournal) {
  const struct {
    Severity severity;
    const char* line;
    bool journal;
    const char* text;
  } cases[] = {
      {.severity = Severity::kError,
       .line = "tallyup: error 53 at step 20",
       .journal = false,
       .text = "tallyup: error 53 at step 20\n"},
      {.severity = Severity::kError,
       .line = "tallyup: error 53 at step 20",
       .journal = true,
       .text = "<3>tallyup: error 53 at step 20\n"},
      {.severity = Severity::kWarning,
       .line = "tallyup: warning: x",
       .journal = true,
       .text = "<4>tallyup: warning: x\n"},
      {.severity = Severity::kWarning,
       .line = "tallyup: warning: \x1b]0;X\a\n<3>",
       .journal = true,
       .text = "<4>tallyup: warning: \\x1b]0;X\\x07\\x0a<3>\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StandardErrorText(c.severity, c.line, c.journal), c.text) << c.line;
  }
}

// tallyup(1) lists every reason and warning as the tables have them, with
// the names they fill in in capitals.
TEST(FailureLine, TheManualListsEveryReason) {
  const std::string manual = test_tools::ReadFile(test_tools::SourceDir() + "/docs/man/tallyup.1");
  const std::size_t start = manual.find(".SS Reasons on standard error");
  ASSERT_NE(start, std::string::npos);
  std::string text;
  std::istringstream lines(manual.substr(start, manual.find("\n.SH ", start) - start));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(".")) text += line + " ";
  }
  for (const auto& [roff, plain] :
       {std::pair{"\\fI", ""}, {"\\fR", ""}, {"\\fB", ""}, {"\\-", "-"}, {"\\e", "\\"}}) {
    for (auto at = text.find(roff); at != std::string::npos; at = text.find(roff, at)) {
      text.replace(at, std::strlen(roff), plain);
      at += std::strlen(plain);
    }
  }
  auto shown = [](std::string_view reason) {
    std::string line(reason);
    for (const auto& [name, capitals] : {std::pair{"{file}", "FILE"},
                                         {"{host}", "HOST"},
                                         {"{dir}", "DIR"},
                                         {"{record}", "RECORD"},
                                         {"{path}", "PATH"},
                                         {"{said}", "SAID"},
                                         {"{why}", "WHY"}}) {
      for (auto at = line.find(name); at != std::string::npos; at = line.find(name))
        line.replace(at, std::strlen(name), capitals);
    }
    return line;
  };
  for (const errors::ReasonRow& row : errors::ReasonTable()) {
    EXPECT_NE(text.find(shown(row.text)), std::string::npos) << row.text;
  }
  for (const errors::Warning warning :
       {errors::Warning::kNothingListed, errors::Warning::kRecordsNotRead}) {
    const std::string line = "warning: " + shown(errors::WarningText(warning));
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace app
