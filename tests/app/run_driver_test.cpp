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
      {"index", "INDEX"},
      {"   index", "INDEX"},                   // blanks at the start are skipped
      {"\tindex", "\tINDEX"},                  // a tab is not
      {"index  ", "INDEX"},                    // blanks at the end go
      {"index \r", "INDEX"},                   // also before the CR
      {"index\t ", "INDEX\t"},                 // a tab stays
      {"my page ", "MY PAGE"},                 // blanks inside stay
      {"my page", "MY PAGE"},                  // a second word is part of it
      {"sub\\index", "SUB\\INDEX"},            // so is a path
      {"in\rdex", "IN"},                       // the tail ends at a CR
      {std::string_view("in\0dex", 6), "IN"},  // or a NUL
      {"", ""},
      {"    ", ""},
      {"\xe9t\xe9", "\xe9T\xe9"},  // only a to z change
      // "--" ends the options and is no part of the name.
      {"-- -h", "-H"},
      {"--   index", "INDEX"},
      {"-- index ", "INDEX"},
      {"-- --help", "--HELP"},
      {"--", ""},
      {"--index", "--INDEX"},  // not the end of the options: a mistake, see below
  };
  for (const auto& c : cases) EXPECT_EQ(TakeArgument(c.tail), c.argument) << c.tail;
}

TEST(TakeRequest, OnlyTheExactWordsAskForUsageOrVersion) {
  const struct {
    std::string_view tail;
    Request request;
  } cases[] = {
      {"", Request::ShowUsage},
      {"   ", Request::ShowUsage},
      {"--help", Request::ShowHelp},
      {"-h", Request::ShowHelp},
      {"/?", Request::ShowHelp},
      {"  --help", Request::ShowHelp},  // blanks at the start are skipped
      {"-h\rx", Request::ShowHelp},     // the tail ends at its CR
      {"--version", Request::ShowVersion},
      {"   --version", Request::ShowVersion},
      {"--help  ", Request::ShowHelp},  // and those at the end
      // Anything else that starts with "--" is a mistake, the case being
      // part of the word.
      {"--HELP", Request::UsageMistake},
      {"--Version", Request::UsageMistake},
      {"--help\t", Request::UsageMistake},
      {"--help x", Request::UsageMistake},
      {"--versions", Request::UsageMistake},
      {"--x", Request::UsageMistake},
      {"---", Request::UsageMistake},
      // "--" alone or before a blank ends the options: then everything is a
      // page's name, and nothing the usage screen.
      {"--", Request::ShowUsage},
      {"--   ", Request::ShowUsage},
      {"-- -h", Request::UpdatePage},
      {"-- --help", Request::UpdatePage},
      {"-- index", Request::UpdatePage},
      // Everything else is a page's name, as it always was.
      {"index", Request::UpdatePage},
      {"-H", Request::UpdatePage},
      {"-v", Request::UpdatePage},
      {"-V", Request::UpdatePage},
      {"-h index", Request::UpdatePage},
      {"\t--help", Request::UpdatePage},  // a tab is not skipped
      {"-help", Request::UpdatePage},
      {"/?x", Request::UpdatePage},
      {"-?", Request::UpdatePage},
      {"/h", Request::UpdatePage},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeRequest(c.tail), c.request) << c.tail;
}

TEST(ClockText, RoundsHundredthsAndDoesNotWrapTheHours) {
  const struct {
    dos::TimeOfDay time;
    const char* text;
  } cases[] = {
      {{9, 5, 7, 49}, "09:05:07"},    {{9, 5, 7, 50}, "09:05:08"}, {{9, 5, 59, 50}, "09:06:00"},
      {{23, 59, 59, 50}, "24:00:00"}, {{0, 0, 0, 0}, "00:00:00"},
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
      {"<!--#LIST -->", true},
      {"   <!--#LIST -->  ", true},
      {wide + "<!--#LIST -->" + wide, true},
      {"<!--#LIST --", false},
      {"<!--#LIST --> x", false},
      {"<!--#LIST -->\t", false},
      {"x<!--#LIST -->", false},
      {"<<!--#LIST -->", false},
      {" ", false},
      {"", false},
      {wide, false},
      {"<!--#ENDLIST -->", false},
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
