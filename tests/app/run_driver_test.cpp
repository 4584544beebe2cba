#include "app/run_driver.h"

#include <gtest/gtest.h>

#include "app/error_screen.h"
#include "app/phases/phases.h"
#include "app/texts.h"
#include "support/errors/raise.h"

namespace app {
namespace {

TEST(TakeArgument, BlanksCaseAndTheTailsEnd) {
  const struct {
    std::string_view tail;
    std::string argument;
  } cases[] = {
      {.tail = "index", .argument = "INDEX"},
      {.tail = "   index", .argument = "INDEX"},         // blanks at the start are skipped
      {.tail = "\tindex", .argument = "\tINDEX"},        // a tab is not
      {.tail = "index  ", .argument = "INDEX"},          // blanks at the end go
      {.tail = "index \r", .argument = "INDEX"},         // also before the CR
      {.tail = "index\t ", .argument = "INDEX\t"},       // a tab stays
      {.tail = "my page ", .argument = "MY PAGE"},       // blanks inside stay
      {.tail = "my page", .argument = "MY PAGE"},        // a second word is part of it
      {.tail = "sub\\index", .argument = "SUB\\INDEX"},  // so is a path
      {.tail = "in\rdex", .argument = "IN"},             // the tail ends at a CR
      {.tail = std::string_view("in\0dex", 6), .argument = "IN"},  // or a NUL
      {.tail = "", .argument = ""},
      {.tail = "    ", .argument = ""},
      {.tail = "\xe9t\xe9", .argument = "\xe9T\xe9"},  // only a to z change
      // "--" ends the options and is no part of the name.
      {.tail = "-- -h", .argument = "-H"},
      {.tail = "--   index", .argument = "INDEX"},
      {.tail = "-- index ", .argument = "INDEX"},
      {.tail = "-- --help", .argument = "--HELP"},
      {.tail = "--", .argument = ""},
      // not the end of the options: a mistake, see below
      {.tail = "--index", .argument = "--INDEX"},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeArgument(c.tail), c.argument) << c.tail;
}

TEST(TakeRequest, OnlyTheExactWordsAskForUsageOrVersion) {
  const struct {
    std::string_view tail;
    Request request;
  } cases[] = {
      {.tail = "", .request = Request::ShowUsage},
      {.tail = "   ", .request = Request::ShowUsage},
      {.tail = "--help", .request = Request::ShowHelp},
      {.tail = "-h", .request = Request::ShowHelp},
      {.tail = "/?", .request = Request::ShowHelp},
      {.tail = "  --help", .request = Request::ShowHelp},  // blanks at the start are skipped
      {.tail = "-h\rx", .request = Request::ShowHelp},     // the tail ends at its CR
      {.tail = "--version", .request = Request::ShowVersion},
      {.tail = "   --version", .request = Request::ShowVersion},
      {.tail = "--help  ", .request = Request::ShowHelp},  // and those at the end
      // Anything else that starts with "--" is a mistake, the case being
      // part of the word.
      {.tail = "--HELP", .request = Request::UsageMistake},
      {.tail = "--Version", .request = Request::UsageMistake},
      {.tail = "--help\t", .request = Request::UsageMistake},
      {.tail = "--help x", .request = Request::UsageMistake},
      {.tail = "--versions", .request = Request::UsageMistake},
      {.tail = "--x", .request = Request::UsageMistake},
      {.tail = "---", .request = Request::UsageMistake},
      // "--" alone or before a blank ends the options: then everything is a
      // page's name, and nothing the usage screen.
      {.tail = "--", .request = Request::ShowUsage},
      {.tail = "--   ", .request = Request::ShowUsage},
      {.tail = "-- -h", .request = Request::UpdatePage},
      {.tail = "-- --help", .request = Request::UpdatePage},
      {.tail = "-- index", .request = Request::UpdatePage},
      // Everything else is a page's name, as it always was.
      {.tail = "index", .request = Request::UpdatePage},
      {.tail = "-H", .request = Request::UpdatePage},
      {.tail = "-v", .request = Request::UpdatePage},
      {.tail = "-V", .request = Request::UpdatePage},
      {.tail = "-h index", .request = Request::UpdatePage},
      {.tail = "\t--help", .request = Request::UpdatePage},  // a tab is not skipped
      {.tail = "-help", .request = Request::UpdatePage},
      {.tail = "/?x", .request = Request::UpdatePage},
      {.tail = "-?", .request = Request::UpdatePage},
      {.tail = "/h", .request = Request::UpdatePage},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeRequest(c.tail), c.request) << c.tail;
}

TEST(ClockText, RoundsHundredthsAndDoesNotWrapTheHours) {
  const struct {
    host::TimeOfDay time;
    const char* text;
  } cases[] = {
      {.time = {9, 5, 7, 49}, .text = "09:05:07"},  {.time = {9, 5, 7, 50}, .text = "09:05:08"},
      {.time = {9, 5, 59, 50}, .text = "09:06:00"}, {.time = {23, 59, 59, 50}, .text = "24:00:00"},
      {.time = {0, 0, 0, 0}, .text = "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.time), c.text);
  EXPECT_EQ(SecondsValue("09:05:59"), 59);
  EXPECT_EQ(SecondsValue("24:00:00"), 0);
}

TEST(Markers, ExactTextWithoutTheBlanksAroundIt) {
  EXPECT_TRUE(IsMarkerLine("<!--#LIST -->", kStartMarker));
  EXPECT_TRUE(IsMarkerLine("    <!--#LIST -->  ", kStartMarker));
  EXPECT_FALSE(IsMarkerLine("<!--#list -->", kStartMarker));
  EXPECT_FALSE(IsMarkerLine("<!--#LIST  -->", kStartMarker));
  EXPECT_FALSE(IsMarkerLine("\t<!--#LIST -->", kStartMarker)) << "only blanks are left out";
  EXPECT_FALSE(IsMarkerLine("<!--#LIST --><b>", kStartMarker));
  EXPECT_FALSE(IsMarkerLine("", kStartMarker));
  EXPECT_TRUE(IsMarkerLine(" <!--#ENDLIST --> ", kEndMarker));
  EXPECT_FALSE(IsMarkerLine("<!--#ENDLIST -->", kStartMarker));
}

// A page line reaches the watch in the pieces the buffer holds it in:
// every split gives the answer the whole line gives, and a marker line is
// made again byte for byte.
TEST(Markers, AWatchGivesTheSameAnswerForEveryWayTheLineIsCut) {
  const std::string wide(600, ' ');
  const struct {
    std::string line;
    bool marker;
  } cases[] = {
      {.line = "<!--#LIST -->", .marker = true},
      {.line = "   <!--#LIST -->  ", .marker = true},
      {.line = wide + "<!--#LIST -->" + wide, .marker = true},
      {.line = "<!--#LIST --", .marker = false},
      {.line = "<!--#LIST --> x", .marker = false},
      {.line = "<!--#LIST -->\t", .marker = false},
      {.line = "x<!--#LIST -->", .marker = false},
      {.line = "<<!--#LIST -->", .marker = false},
      {.line = " ", .marker = false},
      {.line = "", .marker = false},
      {.line = wide, .marker = false},
      {.line = "<!--#ENDLIST -->", .marker = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.line + "]");
    ASSERT_EQ(IsMarkerLine(c.line, kStartMarker), c.marker);
    for (std::size_t cut = 0; cut <= c.line.size(); ++cut) {
      MarkerWatch watch(kStartMarker);
      watch.Take(std::string_view(c.line).substr(0, cut));
      watch.Take(std::string_view(c.line).substr(cut));
      EXPECT_EQ(watch.Matched(), c.marker) << "cut at " << cut;
      if (c.marker) {
        EXPECT_EQ(watch.Line(), c.line);
      }
    }
    MarkerWatch byByte(kStartMarker);
    for (const char b : c.line) byByte.Take(std::string_view(&b, 1));
    EXPECT_EQ(byByte.Matched(), c.marker) << "byte by byte";
  }
}

TEST(JoinTexts, ATextLongerThanTheLimitIsErrorFive) {
  EXPECT_EQ(JoinTexts({"ab", "", "c"}), "abc");
  EXPECT_EQ(JoinTexts({std::string(32766, 'x'), "y"}).size(), 32767u);
  try {
    JoinTexts({std::string(32767, 'x'), "y"});
    ADD_FAILURE() << "no error";
  } catch (const errors::RaisedError& e) {
    EXPECT_EQ(e.number, 5);
  }
}

}  // namespace
}  // namespace app
