#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/phases/phases.h"

namespace app {
namespace {

constexpr std::size_t kContext = 3;
// Past this many pairs of lines to weigh, the lines between the shared
// start and end are given whole, as removed and added.
constexpr std::size_t kPairLimit = 4 * 1024 * 1024;

// Each line with its line end, the last one without, if the text has none.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

enum class Op : std::uint8_t { kSame, kRemoved, kAdded };

// The fewest removals and additions that make `after` of `before`, where
// they are few enough to weigh: a longest common subsequence.
void AppendChanges(const std::vector<std::string_view>& a, std::size_t aFrom, std::size_t aTo,
                   const std::vector<std::string_view>& b, std::size_t bFrom, std::size_t bTo,
                   std::vector<Op>& ops) {
  const std::size_t n = aTo - aFrom;
  const std::size_t m = bTo - bFrom;
  if (n == 0 || m == 0 || n * m > kPairLimit) {
    ops.insert(ops.end(), n, Op::kRemoved);
    ops.insert(ops.end(), m, Op::kAdded);
    return;
  }
  // common[i][j]: the longest common subsequence of a[i..] and b[j..].
  std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
  const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[at(i, j)] = a[aFrom + i] == b[bFrom + j]
                             ? common[at(i + 1, j + 1)] + 1
                             : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
    }
  }
  std::size_t i = 0, j = 0;
  while (i < n && j < m) {
    if (a[aFrom + i] == b[bFrom + j]) {
      ops.push_back(Op::kSame);
      ++i, ++j;
    } else if (common[at(i + 1, j)] >= common[at(i, j + 1)]) {
      ops.push_back(Op::kRemoved);
      ++i;
    } else {
      ops.push_back(Op::kAdded);
      ++j;
    }
  }
  ops.insert(ops.end(), n - i, Op::kRemoved);
  ops.insert(ops.end(), m - j, Op::kAdded);
}

// "start,count" as diff -u writes a hunk's range: the count left out when it
// is 1, and for an empty range the line before it.
std::string Range(std::size_t first, std::size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (!line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view beforeLabel, std::string_view afterLabel) {
  if (before == after) return {};
  const std::vector<std::string_view> a = LinesOf(before);
  const std::vector<std::string_view> b = LinesOf(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  std::vector<Op> ops(head, Op::kSame);
  AppendChanges(a, head, a.size() - tail, b, head, b.size() - tail, ops);
  ops.insert(ops.end(), tail, Op::kSame);

  std::string out;
  out.append("--- ").append(beforeLabel).append("\n");
  out.append("+++ ").append(afterLabel).append("\n");
  // Where each operation stands in the two texts.
  std::vector<std::size_t> aAt(ops.size() + 1), bAt(ops.size() + 1);
  for (std::size_t k = 0; k < ops.size(); ++k) {
    aAt[k + 1] = aAt[k] + (ops[k] != Op::kAdded);
    bAt[k + 1] = bAt[k] + (ops[k] != Op::kRemoved);
  }
  std::size_t k = 0;
  while (k < ops.size()) {
    while (k < ops.size() && ops[k] == Op::kSame) ++k;
    if (k == ops.size()) break;
    // A hunk: its changes, and the lines between them while no more than
    // twice the context stand between two changes.
    const std::size_t first = k >= kContext ? k - kContext : 0;
    std::size_t last = k;
    for (;;) {
      while (last < ops.size() && ops[last] != Op::kSame) ++last;
      std::size_t same = last;
      while (same < ops.size() && ops[same] == Op::kSame) ++same;
      if (same == ops.size() || same - last > 2 * kContext) break;
      last = same;
    }
    const std::size_t end = std::min(ops.size(), last + kContext);
    out += "@@ -" + Range(aAt[first], aAt[end] - aAt[first]) + " +" +
           Range(bAt[first], bAt[end] - bAt[first]) + " @@\n";
    std::size_t j = first;
    while (j < end) {
      if (ops[j] == Op::kSame) {
        AppendLine(out, ' ', a[aAt[j]]);
        ++j;
        continue;
      }
      // A run of changes: what goes, then what comes.
      std::size_t run = j;
      while (run < end && ops[run] != Op::kSame) ++run;
      for (std::size_t r = j; r < run; ++r) {
        if (ops[r] == Op::kRemoved) AppendLine(out, '-', a[aAt[r]]);
      }
      for (std::size_t r = j; r < run; ++r) {
        if (ops[r] == Op::kAdded) AppendLine(out, '+', b[bAt[r]]);
      }
      j = run;
    }
    k = end;
  }
  return out;
}

}  // namespace app
