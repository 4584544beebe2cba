// The Windows program under wine meets real faults of its host: a disk that
// fills (a small tmpfs seen as drive T:), a read-only page, a page another
// process holds open, and a second run in the same directory. The page is
// always the old one or the complete new one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/tools/site_tools.h"
#include "tests/wine/run_comparison.h"
#include "tests/wine/windows_programs.h"

namespace {

using test_tools::ErrorShown;
using test_tools::Fill;
using test_tools::ListFile;
using test_tools::Page;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;
using wine::Interpreter;

const Interpreter kInterpreters[] = {Interpreter::kTallycmd, Interpreter::kCmd};

// Two directories and a page whose head is long enough to fill a disk.
void MakeSite(const std::string& dir, int headLines = 4) {
  Fill(dir + "/a", 3);
  Fill(dir + "/b", 5);
  WriteFile(dir + "/index.dat", ListFile("Total:", "files", {{"A:", "a", "f"}, {"B:", "b", "f"}}));
  std::vector<std::string> head;
  for (int i = 0; i < headLines; ++i)
    head.push_back(std::string("<P>line ") + std::to_string(i) + " of the head</P>");
  WriteFile(dir + "/index.htm", Page(head, {"old"}, {"</HTML>"}));
}

// The page a finished run makes of MakeSite's page, from the Linux program.
std::string NewPage(int headLines) {
  TempDir dir;
  MakeSite(dir.path(), headLines);
  const auto result = test_tools::RunTallyup(dir.path(), {"index"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  return ReadFile(dir / "index.htm");
}

TEST(WineFaults, AFullDiskIsErrorSixtyOneAsOnLinuxAndThePageStays) {
  constexpr int kHeadLines = 2000;  // some 60 KB
  const std::string newPage = NewPage(kHeadLines);
  for (const Interpreter interpreter : kInterpreters) {
    SCOPED_TRACE(wine::NameOf(interpreter));
    wine::SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string linuxSite = disk.path() + "/linux", windowsSite = disk.path() + "/windows";
    MakeSite(linuxSite, kHeadLines);
    MakeSite(windowsSite, kHeadLines);
    const std::string page = ReadFile(linuxSite + "/index.htm");
    // Room for the scratch listing and part of the new page.
    disk.FillLeaving(24 * 1024);
    const auto expected = test_tools::RunTallyup(linuxSite, {"index"});
    ASSERT_TRUE(ErrorShown(expected.out)) << expected.out;
    ASSERT_EQ(ErrorShown(expected.out)->first, 61) << expected.out;
    EXPECT_FALSE(test_tools::Exists(linuxSite + "/tallyup.aaa"));

    const auto result = wine::RunWindowsTallyup(windowsSite, {"index"}, interpreter);
    EXPECT_EQ(ErrorShown(result.out), ErrorShown(expected.out)) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 61);
    EXPECT_EQ(ReadFile(windowsSite + "/index.htm"), page);
    EXPECT_FALSE(test_tools::Exists(windowsSite + "/tallyup.aaa"))
        << "the failed run removes what it wrote of the new page";
  }
}

TEST(WineFaults, AReadOnlyPageIsErrorSeventyFiveAndStays) {
  for (const Interpreter interpreter : kInterpreters) {
    SCOPED_TRACE(wine::NameOf(interpreter));
    TempDir linuxDir, windowsDir;
    for (const auto* dir : {&linuxDir, &windowsDir}) {
      MakeSite(dir->path());
      // Without the owner's write bit, wine shows the read-only attribute.
      chmod((*dir / "index.htm").c_str(), 0444);
    }
    const auto expected = test_tools::RunTallyup(linuxDir.path(), {"index"});
    ASSERT_EQ(ErrorShown(expected.out), std::make_pair(75, 117)) << expected.out;
    const auto result = wine::RunWindowsTallyup(windowsDir.path(), {"index"}, interpreter);
    EXPECT_EQ(ErrorShown(result.out), std::make_pair(75, 117)) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 75);
    EXPECT_EQ(wine::Tree(windowsDir.path(), {"spit.dog"}),
              wine::Tree(linuxDir.path(), {"spit.dog"}));
  }
}

TEST(WineFaults, APageHeldOpenWithoutSharingIsErrorSeventyAndThePageStaysWhole) {
  for (const Interpreter interpreter : kInterpreters) {
    SCOPED_TRACE(wine::NameOf(interpreter));
    TempDir dir;
    MakeSite(dir.path());
    const std::string page = ReadFile(dir / "index.htm");
    {
      wine::HeldFile held(dir / "index.htm");
      ASSERT_TRUE(held.held());
      const auto result = wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter);
      ASSERT_TRUE(ErrorShown(result.out)) << result.out << result.err;
      EXPECT_EQ(ErrorShown(result.out)->first, 70) << result.out;
      EXPECT_EQ(result.exitCode, 70);
    }
    EXPECT_EQ(ReadFile(dir / "index.htm"), page);
    // Let go, the page is the run's again.
    const auto result = wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadFile(dir / "index.htm"), NewPage(4));
  }
}

// The line standard error has for a failure at `step`, or nothing.
std::string FailureLineAt(const std::string& err, int number, int step) {
  const std::string start =
      "tallyup: error " + std::to_string(number) + " at step " + std::to_string(step) + ": ";
  for (auto line : test_tools::Lines(err, "\n")) {
    if (line.ends_with("\r")) line.pop_back();
    if (line.starts_with(start)) return line;
  }
  return {};
}

// A reader that holds the page, as a web server or an indexer does, and
// holds on: the run tries the replacement again for a few seconds, then
// stops with 70 at 118 and says why; the page is whole and the new page
// removed. Wine, like Windows before 10 or off NTFS, has no rename
// over a file that is open, so every kind of sharing ends so there; on
// Windows 10 and later a reader that shares deletion does not keep the page
// from being replaced.
TEST(WineFaults, APageAReaderHoldsOnToIsErrorSeventyAtStep118) {
  const std::string newPage = NewPage(4);
  struct Held {
    std::string sharing;
    Interpreter interpreter;
    test_tools::RunResult result;
    std::string page, page0;
    bool temporaryLeft = true;
  };
  std::vector<std::future<Held>> runs;
  for (const char* sharing : {"read", "read-write", "read-delete", "all"}) {
    for (const Interpreter interpreter : kInterpreters) {
      runs.push_back(std::async(std::launch::async, [=] {
        TempDir dir;
        MakeSite(dir.path());
        Held held{sharing, interpreter, {}, {}, ReadFile(dir / "index.htm")};
        wine::HeldFile reader(dir / "index.htm", sharing);
        if (!reader.held()) return held;
        held.result = wine::RunOnceMoreWhereWineFailed(
            [&] { return wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter); });
        reader.LetGo();
        held.page = ReadFile(dir / "index.htm");
        held.temporaryLeft = test_tools::Exists(dir / "tallyup.aaa");
        return held;
      }));
    }
  }
  for (auto& run : runs) {
    const Held held = run.get();
    SCOPED_TRACE(held.sharing + " sharing, " + wine::NameOf(held.interpreter));
    const auto& result = held.result;
    EXPECT_EQ(ErrorShown(result.out), std::make_pair(70, 118)) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 70);
    const std::string line = FailureLineAt(result.err, 70, 118);
    EXPECT_TRUE(line.starts_with("tallyup: error 70 at step 118: INDEX.HTM (") &&
                line.ends_with("index.htm): in use by another process, which kept it from being "
                               "replaced"))
        << result.err;
    EXPECT_EQ(held.page, held.page0);
    EXPECT_FALSE(held.temporaryLeft);
  }
}

// A reader that lets the page go while the run tries again: the run
// finishes, and the page is the new one. The reader lets go once the new
// page is complete on disk, which it is only when the replacement is next.
TEST(WineFaults, APageAReaderLetsGoOfWhileTheRunTriesAgainIsReplaced) {
  const std::string newPage = NewPage(4);
  for (const char* sharing : {"read", "all"}) {
    for (const Interpreter interpreter : kInterpreters) {
      SCOPED_TRACE(std::string(sharing) + " sharing, " + wine::NameOf(interpreter));
      TempDir dir;
      MakeSite(dir.path());
      const auto result = wine::RunOnceMoreWhereWineFailed([&] {
        wine::HeldFile reader(dir / "index.htm", sharing);
        EXPECT_TRUE(reader.held());
        auto run = std::async(std::launch::async, [&] {
          return wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter);
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout &&
               std::chrono::steady_clock::now() < end) {
          if (test_tools::Exists(dir / "tallyup.aaa") && ReadFile(dir / "tallyup.aaa") == newPage) {
            break;
          }
        }
        reader.LetGo();
        return run.get();
      });
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_EQ(ReadFile(dir / "index.htm"), newPage);
      EXPECT_FALSE(test_tools::Exists(dir / "tallyup.aaa"));
    }
  }
}

// A tree whose deepest paths pass Windows' MAX_PATH, from the working
// directory too (some 600 characters): each interpreter lists it whole, as
// the Linux program does, or a directory it could not open is named with
// its record on standard error. A count is never short without a word.
TEST(WineFaults, ADeepTreeIsCountedWholeOrTheRecordIsWarned) {
  const auto makeSite = [](const std::string& dir) {
    std::string deep = dir + "/tree";
    for (int i = 1; i <= 42; ++i) deep += "/directory_" + std::to_string(100 + i);
    Fill(deep, 2);
    Fill(dir + "/tree/near", 3);
    WriteFile(dir + "/index.dat", ListFile("T:", "t", {{"Tree:", "tree /s", "entries"}}));
    WriteFile(dir + "/index.htm", Page({}, {"old"}, {"end"}));
  };
  TempDir linuxDir;
  makeSite(linuxDir.path());
  const auto expected = test_tools::RunTallyup(linuxDir.path(), {"index"});
  ASSERT_EQ(expected.exitCode, 0) << expected.out;
  const auto expectedList = test_tools::ListSection(ReadFile(linuxDir / "index.htm"));
  ASSERT_EQ(expectedList.front(), "Tree: 48 entries");
  for (const Interpreter interpreter : kInterpreters) {
    SCOPED_TRACE(wine::NameOf(interpreter));
    TempDir dir;
    makeSite(dir.path());
    const auto result = wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto list = test_tools::ListSection(ReadFile(dir / "index.htm"));
    if (list == expectedList) continue;
    EXPECT_NE(result.err.find("tallyup: warning: INDEX.DAT record 1: the listing of tree /s may "
                              "be short (it said: Directory not listed - "),
              std::string::npos)
        << "a count short without a word: " << testing::PrintToString(list) << "\n"
        << result.err;
  }
}

// A page rewritten in place while a reader holds it and the run tries again
// (an upload through a server that holds the page): once the reader lets
// go, the run does not put its new page, made from the page before the
// rewrite, in its place; it stops with 70, and the rewrite stays. The
// rewrite comes later in each round, after the new page is complete, for a
// bounded time: a round whose rewrite came before the check at 117 stops
// there, and at least one comes while the run tries again at 118.
TEST(WineFaults, APageRewrittenWhileAReaderHoldsItStays) {
  const std::string newPage = NewPage(4);
  const std::string rewrite = Page({"<P>uploaded meanwhile</P>"}, {"up"}, {"</HTML>"});
  for (const Interpreter interpreter : kInterpreters) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int rounds = 0, whileTrying = 0;
    do {
      SCOPED_TRACE(wine::NameOf(interpreter) + ", round " + std::to_string(rounds + 1));
      const auto later = std::chrono::milliseconds(150 * rounds);
      TempDir dir;
      const auto result = wine::RunOnceMoreWhereWineFailed([&] {
        MakeSite(dir.path());
        wine::HeldFile reader(dir / "index.htm", "all");
        EXPECT_TRUE(reader.held());
        auto run = std::async(std::launch::async, [&] {
          return wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter);
        });
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout &&
               std::chrono::steady_clock::now() < bound) {
          if (test_tools::Exists(dir / "tallyup.aaa") && ReadFile(dir / "tallyup.aaa") == newPage) {
            run.wait_for(later);
            break;
          }
        }
        WriteFile(dir / "index.htm", rewrite);
        reader.LetGo();
        return run.get();
      });
      const auto shown = ErrorShown(result.out);
      ASSERT_TRUE(shown) << result.out << result.err;
      EXPECT_EQ(shown->first, 70) << result.out << result.err;
      EXPECT_EQ(ReadFile(dir / "index.htm"), rewrite);
      if (shown->second == 118) ++whileTrying;
      ++rounds;
    } while (std::chrono::steady_clock::now() < end && rounds < 8);
    EXPECT_GT(whileTrying, 0) << wine::NameOf(interpreter) << ": no rewrite came at 118 in "
                              << rounds << " rounds";
  }
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Two runs in one directory started together, one on each of its two pages,
// again and again for a bounded time: both finish, each page gets its own
// counts (the directory's lock keeps their scratch listings apart), and a
// run that meets the other says once that it waits.
TEST(WineFaults, TwoRunsInOneDirectory) {
  const auto makeSite = [](const std::string& dir) {
    MakeSite(dir);
    Fill(dir + "/c", 7);
    WriteFile(dir + "/other.dat", ListFile("All:", "files", {{"C:", "c", "f"}, {"A:", "a", "f"}}));
    WriteFile(dir + "/other.htm", Page({}, {"old"}, {"</UL>"}));
  };
  TempDir linuxDir;
  makeSite(linuxDir.path());
  for (const char* page : {"index", "other"})
    ASSERT_EQ(test_tools::RunTallyup(linuxDir.path(), {page}).exitCode, 0);
  const auto expected = wine::Tree(linuxDir.path(), {"spit.dog"});

  const std::string waiting = "Waiting for another run in this directory to end ...";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int rounds = 0, waits = 0;
  do {
    const Interpreter interpreter = kInterpreters[rounds % 2];
    SCOPED_TRACE(std::string("round ") + std::to_string(rounds + 1) + " with " +
                 wine::NameOf(interpreter));
    TempDir dir;
    makeSite(dir.path());
    auto other = std::async(std::launch::async, [&] {
      return wine::RunWindowsTallyup(dir.path(), {"other"}, interpreter);
    });
    const auto index = wine::RunWindowsTallyup(dir.path(), {"index"}, interpreter);
    for (const auto& result : {index, other.get()}) {
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_LE(Occurrences(result.out, waiting), 1u) << result.out;
      waits += static_cast<int>(Occurrences(result.out, waiting));
    }
    EXPECT_EQ(wine::Tree(dir.path(), {"spit.dog"}), expected);
    ++rounds;
  } while (std::chrono::steady_clock::now() < end && rounds < 8);
  EXPECT_GT(waits, 0) << "runs started together met at least once in " << rounds << " rounds";
}

}  // namespace
