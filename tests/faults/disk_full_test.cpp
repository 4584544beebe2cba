// A full disk (a file size limit) at every step that writes the new page,
// at its closing, and at the very end of the error screen.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "tests/faults/fault_site.h"

namespace {

using test_tools::CrLf;
using test_tools::Exists;
using test_tools::ReadFile;
using test_tools::TempDir;
using test_tools::WriteFile;

// The bytes of each block the temporary page writes reach the disk only
// when the byte after the block comes, or at the close.
constexpr std::size_t kBlock = 512;

struct Shape {
  std::vector<std::string> head;  // page lines before the start marker
  std::vector<faults::Record> records;
  std::string totalLead = "Total:";
  std::vector<std::string> tail = {"</HTML>"};
};

std::vector<std::string> Many(int count, std::size_t width, const std::string& stem) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line = stem + std::to_string(i) + " ";
    line.resize(width, 'x');
    lines.push_back(line);
  }
  return lines;
}

std::string Repeat(std::size_t count, char c) { return std::string(count, c); }

// The new page's lines with the writing step of each: every record lists
// the empty directory, so every count is 0.
struct NewPage {
  std::vector<std::string> lines;
  std::vector<int> steps;
  std::string Bytes() const { return CrLf(lines); }
};

NewPage Expected(const Shape& shape) {
  NewPage page;
  auto add = [&](const std::string& line, int step) {
    page.lines.push_back(line);
    page.steps.push_back(step);
  };
  for (const auto& line : shape.head) add(line, 88);
  add(faults::kStartMarker, 88);
  for (const auto& r : shape.records) add(faults::CountLine(r.lead, 0, r.trail), 94);
  add(faults::CountLine(shape.totalLead, 0, "files"), 96);
  add(faults::kEndMarker, 106);
  for (const auto& line : shape.tail) add(line, 111);
  return page;
}

// With a file size limit of `limit` bytes, the first block that does not
// fit is written when the byte after it comes: the line that byte stands
// in fails, or the close when the page ends first (the lines' count), or
// nothing when the whole page fits (none).
std::optional<std::size_t> FailingLine(const NewPage& page, std::size_t limit) {
  const std::size_t firstOver = (limit / kBlock + 1) * kBlock;  // index of the byte that flushes it
  std::size_t at = 0;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    at += page.lines[i].size() + 2;
    if (at > firstOver) return i;
  }
  if (at > limit) return page.lines.size();
  return std::nullopt;
}

// That line's step, 116 for the close, 0 when the page fits.
int FailingStep(const NewPage& page, std::size_t limit) {
  const std::optional<std::size_t> line = FailingLine(page, limit);
  if (!line) return 0;
  return *line < page.lines.size() ? page.steps[*line] : 116;
}

struct SiteOfShape {
  TempDir dir;
  std::string oldPage;
  explicit SiteOfShape(const Shape& shape) {
    test_tools::MakeDirectory(dir / "EMPTY");
    WriteFile(dir / "INDEX.DAT", faults::ListFile(shape.totalLead, "files", shape.records));
    oldPage = CrLf(faults::PageLines(shape.head, {"the old list"}, shape.tail));
    WriteFile(dir / "INDEX.HTM", oldPage);
  }
};

faults::Record Empty(const std::string& lead) { return {lead, "EMPTY", "files"}; }

struct FullDiskCase {
  const char* why;
  Shape shape;
  std::size_t limit;
  int step;
};

using faults::kTemporaryPageKept;

// `out`, when given, takes the run's output for a closer look.
void ExpectFullDiskAtItsStep(const FullDiskCase& c, std::string* out = nullptr) {
  SCOPED_TRACE(c.why);
  const NewPage page = Expected(c.shape);
  ASSERT_EQ(FailingStep(page, c.limit), c.step) << "the shape does not make that step fail";
  SiteOfShape site(c.shape);
  const auto result = faults::RunTallyup(
      site.dir.path(), {"index"},
      {.fileSizeLimit = static_cast<long>(c.limit), .faults = kTemporaryPageKept});
  if (out != nullptr) *out = result.out;
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(61, c.step)) << result.out;
  EXPECT_FALSE(faults::FatalShown(result.out)) << "the error screen closes nothing more";
  EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), site.oldPage) << "the page is untouched";
  ASSERT_TRUE(Exists(site.dir / "tallyup.aaa"));
  EXPECT_EQ(ReadFile(site.dir / "tallyup.aaa"), page.Bytes().substr(0, c.limit))
      << "the temporary page holds exactly what reached the disk";
}

TEST(FaultFullDisk, AtEveryWritingStepThePageStaysAndTheBlocksThatFitAreOnDisk) {
  const FullDiskCase cases[] = {
      {.why = "a long head",
       .shape = {Many(30, 50, "<P>head "), {Empty("A:")}},
       .limit = kBlock,
       .step = 88},
      {.why = "a long head and a limit inside a block",
       .shape = {Many(40, 50, "<P>head "), {Empty("A:")}},
       .limit = 700,
       .step = 88},
      {.why = "long list lines",
       .shape = {{}, {Empty(Repeat(600, 'a')), Empty(Repeat(600, 'b'))}},
       .limit = kBlock,
       .step = 94},
      {.why = "a long total line",
       .shape = {{}, {Empty("A:")}, Repeat(1100, 't')},
       .limit = kBlock,
       .step = 96},
      // 15 bytes of start marker, 12 of list line and 990 of total line:
      // the end marker's 18 bytes hold the one that flushes the second block.
      {.why = "the end marker across the block's end",
       .shape = {{}, {Empty("A:")}, Repeat(980, 't')},
       .limit = kBlock,
       .step = 106},
      {.why = "a long rest of the page",
       .shape = {{}, {Empty("A:")}, "Total:", Many(30, 50, "<P>tail ")},
       .limit = kBlock,
       .step = 111},
      {.why = "a page that fits the blocks but not the close",
       .shape = {Many(10, 60, "<P>head "), {Empty("A:")}},
       .limit = kBlock,
       .step = 116},
  };
  for (const auto& c : cases) ExpectFullDiskAtItsStep(c);
}

// The head is copied as it is read a second time, and a line longer than
// a block is written while it is still being read: the disk fills in the
// middle of such a line at the same byte, and the same blocks are on disk.
TEST(FaultFullDisk, InsideLinesLongerThanABlockTheBlocksThatFitAreOnDisk) {
  const FullDiskCase cases[] = {
      {.why = "a head line of many blocks",
       .shape = {Many(2, 5000, "<P>head "), {Empty("A:")}},
       .limit = 3 * kBlock,
       .step = 88},
      {.why = "a head line of many blocks, a limit inside a block",
       .shape = {Many(1, 5000, "<P>head "), {Empty("A:")}},
       .limit = 2000,
       .step = 88},
      {.why = "a line behind the list that fits the holding",
       .shape = {{}, {Empty("A:")}, "Total:", Many(1, 40000, "<P>tail ")},
       .limit = 20000,
       .step = 111},
      {.why = "a line behind the list longer than the holding",
       .shape = {{}, {Empty("A:")}, "Total:", Many(1, 200000, "<P>tail ")},
       .limit = 150000,
       .step = 111},
  };
  for (const auto& c : cases) ExpectFullDiskAtItsStep(c);
}

// The dots after a heading of the progress screen, up to the next heading
// or the error screen (the stream form wraps them at the screen's width).
long DotsAfter(const std::string& out, const std::string& heading) {
  const std::size_t start = out.find(heading);
  if (start == std::string::npos) return -1;
  const std::size_t from = start + heading.size();
  const std::size_t end = std::min(out.find("** ", from), out.find("An Error Has Occured!", from));
  return std::count(out.begin() + static_cast<long>(from),
                    out.begin() + static_cast<long>(std::min(end, out.size())), '.');
}

// A page of many blocks: the blocks written before the disk fills are held
// and written many at once, and only those near the limit one by one; the
// error, the step, the line (its dot on the screen) and the bytes on disk
// are those of blocks written one at a time.
TEST(FaultFullDisk, InAPageOfManyBuffersTheDiskFillsAtTheSameLineAndByte) {
  const Shape longHead{Many(30000, 60, "<P>head "), {Empty("A:")}};
  const Shape longTail{{"<P>head"}, {Empty("A:")}, "Total:", Many(30000, 60, "<P>tail ")};
  const std::size_t pageBytes = Expected(longHead).Bytes().size();
  const struct {
    const char* why;
    const Shape& shape;
    std::size_t limit;
  } cases[] = {
      {.why = "a limit inside the first buffer", .shape = longHead, .limit = 20000},
      {.why = "a limit at a buffer's end", .shape = longHead, .limit = 5 * 32768},
      {.why = "a limit a block past a buffer's end", .shape = longHead, .limit = 5 * 32768 + 512},
      {.why = "a limit far into the head, inside a block", .shape = longHead, .limit = 1000003},
      {.why = "a limit in the rest behind the list", .shape = longTail, .limit = 1500001},
      {.why = "a limit a byte short of the page", .shape = longHead, .limit = pageBytes - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const NewPage page = Expected(c.shape);
    const std::optional<std::size_t> line = FailingLine(page, c.limit);
    ASSERT_TRUE(line);
    std::string out;
    ExpectFullDiskAtItsStep({c.why, c.shape, c.limit, FailingStep(page, c.limit)}, &out);
    // The dot of each line is shown before it is written.
    const std::size_t head = c.shape.head.size() + 1;  // the start marker with it
    if (*line < head) {
      EXPECT_EQ(DotsAfter(out, "** Adding File List "), static_cast<long>(*line) + 1);
    } else if (*line >= page.lines.size() - c.shape.tail.size() && *line < page.lines.size()) {
      const std::size_t inTail = *line - (page.lines.size() - c.shape.tail.size());
      EXPECT_EQ(DotsAfter(out, "** Finishing up the HTML "), static_cast<long>(inTail) + 1);
    }
  }
}

// A file system that really fills, in a mount namespace of the test's own
// (a small tmpfs, with a file taking most of it): the blocks are held while
// its free space is well above the page's need and written one by one near
// its end. Wherever the file system stopped, the error, the step and the
// line are those of the block the bytes on disk end in.
TEST(FaultFullDisk, OnAFileSystemThatFillsTheRunStopsAtTheBlockItsBytesEndIn) {
  const Shape shape{Many(120000, 60, "<P>head "), {Empty("A:")}};  // a page of 7.4 MB
  const NewPage page = Expected(shape);
  SiteOfShape site(shape);
  TempDir results;
  test_tools::MakeDirectory(results / "fs");
  // 24 MiB: the old page, 10 MiB of other files, and about 6 MiB free for
  // the new one, of which the last 4 MiB are near the end. Writable by its
  // owner alone (a tmpfs is made writable by all), so that root runs there.
  const std::string script =
      "mount -t tmpfs -o size=24m,mode=0755 tallyup-full \"$1\" 2>/dev/null || exit 77\n"
      "cp -r \"$2\"/. \"$1\"/ && head -c 10485760 /dev/zero >\"$1\"/other || exit 78\n"
      "cd \"$1\" && \"$3\" index; status=$?\n"
      "cp tallyup.aaa INDEX.HTM \"$4\"/; exit $status\n";
  test_tools::RunOptions options;
  options.fastClock = true;
  options.faults = kTemporaryPageKept;
  const auto result = test_tools::Run(
      {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
       results / "fs", site.dir.path(), test_tools::TallyupExe(), results.path()},
      options);
  if (result.exitCode == 77 || (result.exitCode != 61 && result.out.empty())) {
    GTEST_SKIP() << "no mount namespace of the test's own: " << result.err;
  }
  const std::string stored = ReadFile(results / "tallyup.aaa");
  ASSERT_GT(stored.size(), 6u << 20) << "the file system filled where it was made to";
  ASSERT_LT(stored.size(), page.Bytes().size());
  EXPECT_EQ(stored, page.Bytes().substr(0, stored.size())) << "what reached the disk, in order";
  const std::optional<std::size_t> line = FailingLine(page, stored.size());
  ASSERT_TRUE(line);
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(61, page.steps[*line])) << result.out;
  EXPECT_EQ(DotsAfter(result.out, "** Adding File List "), static_cast<long>(*line) + 1);
  EXPECT_EQ(ReadFile(results / "INDEX.HTM"), site.oldPage);
}

TEST(FaultFullDisk, WithRoomForTheWholePageTheRunFinishes) {
  const Shape shape{Many(30, 50, "<P>head "), {Empty("A:")}};
  const NewPage page = Expected(shape);
  SiteOfShape site(shape);
  const auto result = faults::RunTallyup(site.dir.path(), {"index"},
                                         {.fileSizeLimit = static_cast<long>(page.Bytes().size())});
  EXPECT_FALSE(faults::ErrorShown(result.out)) << result.out;
  EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), page.Bytes());
  EXPECT_FALSE(Exists(site.dir / "tallyup.aaa"));
}

// A file size limit that only the sync at the close meets (on a file system
// that allocates late) is a full disk like one that a write meets.
TEST(FaultFullDisk, AFileSizeLimitMetAtTheClosingSyncIsAFullDisk) {
  const Shape shape{{"<P>head"}, {Empty("A:")}};
  SiteOfShape site(shape);
  const auto result =
      faults::RunTallyup(site.dir.path(), {"index"}, {.faults = "fsync-file=EFBIG"});
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(61, 116)) << result.out;
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(ReadFile(site.dir / "INDEX.HTM"), site.oldPage);
}

// The read past the end of the page leaves the temporary page's lines in
// its buffer; the error screen's end writes them out, and the disk is full.
TEST(FaultFullDisk, TheErrorScreensEndCannotWriteTheBufferAndEndsInTheFatalReport) {
  TempDir dir;
  test_tools::MakeDirectory(dir / "EMPTY");
  WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {Empty("A:")}));
  const std::string oldPage = CrLf({"<HTML>", "<P>a page whose list never ends",
                                    faults::kStartMarker, "the old list", "</HTML>"});
  WriteFile(dir / "INDEX.HTM", oldPage);
  const long limit = 16;
  const auto result = faults::RunTallyup(dir.path(), {"index"},
                                         {.fileSizeLimit = limit, .faults = kTemporaryPageKept});
  // The fatal report's number, the last failure's.
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(62, 101)) << result.out;
  // Redirected, the pause is counted without its lines.
  EXPECT_EQ(result.out.find("Pausing for"), std::string::npos) << result.out;
  const auto pause = result.out.find(" Error 61 : Disk Full\n");
  EXPECT_NE(pause, std::string::npos) << "the whole error screen comes first";
  const auto fatal = faults::FatalShown(result.out);
  ASSERT_TRUE(fatal) << result.out;
  EXPECT_EQ(fatal->message, "Disk full");
  EXPECT_EQ(fatal->step, 1160);
  EXPECT_GT(result.out.find("Disk full in line"), pause);
  EXPECT_EQ(result.out.find("Hit any key"), std::string::npos) << "no key prompt when redirected";
  // Standard error ends with a line for each failure, in turn.
  EXPECT_TRUE(result.err.ends_with(
      "tallyup: error 62 at step 101: INDEX.HTM (" + dir.path() +
      "/INDEX.HTM): no end marker <!--#ENDLIST --> after the start marker (spelled so, alone on "
      "its line)\n"
      "tallyup: error 61 at step 1160: tallyup.aaa (" +
      dir.path() +
      "/tallyup.aaa): no room left for the end of the new page (a full disk, a quota or a file "
      "size limit); the page is unchanged\n"))
      << result.err;
  EXPECT_EQ(ReadFile(dir / "INDEX.HTM"), oldPage);
  const std::string written = CrLf({"<HTML>", "<P>a page whose list never ends",
                                    faults::kStartMarker, "A: 0 files", "Total: 0 files"});
  EXPECT_EQ(ReadFile(dir / "tallyup.aaa"), written.substr(0, limit));
}

// The interpreter writes the scratch listing under the same limit.
TEST(FaultFullDisk, AScratchListingWithNoRoomIsReadPastItsEnd) {
  TempDir dir;
  test_tools::MakeDirectory(dir / "EMPTY");
  WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {Empty("A:")}));
  const std::string oldPage = CrLf(faults::PageLines({"<HTML>"}, {}, {"</HTML>"}));
  WriteFile(dir / "INDEX.HTM", oldPage);
  const auto result = faults::RunTallyup(dir.path(), {"index"}, {.fileSizeLimit = 0});
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(62, 61)) << result.out;
  EXPECT_EQ(result.exitCode, 62);
  EXPECT_EQ(ReadFile(dir / "INDEX.HTM"), oldPage);
  EXPECT_FALSE(Exists(dir / "tallyup.aaa"));
}

// The interpreter's listing is cut short by the full disk and the separator
// never reaches the scratch listing: the run stops with 61 rather than
// publish a count of what the listing holds as the directory's count.
TEST(FaultFullDisk, AListingCutShortIsNeverPublishedAsACount) {
  TempDir dir;
  test_tools::MakeDirectory(dir / "A");
  for (int i = 1; i <= 50; ++i) WriteFile(dir / ("A/file" + std::to_string(i)), "");
  WriteFile(dir / "INDEX.DAT", faults::ListFile("Total:", "files", {{"A:", "A", "files"}}));
  const std::string oldPage = CrLf(faults::PageLines({}, {}, {"z"}));
  WriteFile(dir / "INDEX.HTM", oldPage);
  const auto result = faults::RunTallyup(dir.path(), {"index"}, {.fileSizeLimit = 100});
  EXPECT_EQ(faults::ErrorShown(result.out), std::make_pair(61, 65));
  EXPECT_EQ(result.exitCode, 61);
  EXPECT_EQ(ReadFile(dir / "INDEX.HTM"), oldPage);
}

}  // namespace
