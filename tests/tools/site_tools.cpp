#include "tests/tools/site_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace test_tools {

std::string ListFile(const std::string& totalLead, const std::string& totalTrail,
                     const std::vector<Record>& records) {
  std::vector<std::string> lines = {"-", totalLead, totalTrail};
  for (const auto& r : records) {
    lines.push_back(r.lead);
    lines.push_back(r.path);
    lines.push_back(r.trail);
  }
  return CrLf(lines);
}

std::vector<std::string> PageLines(const std::vector<std::string>& before,
                                   const std::vector<std::string>& oldList,
                                   const std::vector<std::string>& after) {
  std::vector<std::string> lines = before;
  lines.push_back(kStartMarker);
  lines.insert(lines.end(), oldList.begin(), oldList.end());
  lines.push_back(kEndMarker);
  lines.insert(lines.end(), after.begin(), after.end());
  return lines;
}

std::string Page(const std::vector<std::string>& before, const std::vector<std::string>& oldList,
                 const std::vector<std::string>& after) {
  return CrLf(PageLines(before, oldList, after));
}

std::vector<std::string> ListSection(const std::string& page) {
  std::vector<std::string> section;
  bool inside = false;
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t lineEnd = page.find("\r\n", at);
    // A last line without its CR LF is neither a marker nor a list line.
    if (lineEnd == std::string::npos) break;
    const std::string line = page.substr(at, lineEnd - at);
    at = lineEnd + 2;
    if (line == kEndMarker) return inside ? section : std::vector<std::string>{};
    if (inside) section.push_back(line);
    if (line == kStartMarker) inside = true;
  }
  return {};
}

void Fill(const std::string& directory, int count, const std::string& prefix) {
  MakeDirectory(directory);
  for (int i = 1; i <= count; ++i) WriteFile(directory + "/" + prefix + std::to_string(i), "x");
}

std::vector<std::string> MakeChain(const std::string& top, int depth,
                                   const std::vector<int>& filesAt) {
  MakeDirectory(top);
  int directory = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<std::string> entries;
  std::string below;
  for (int level = 0; level <= depth && directory >= 0; ++level) {
    const bool file = std::find(filesAt.begin(), filesAt.end(), level) != filesAt.end();
    if (level < depth) {
      if (mkdirat(directory, "d", 0755) != 0) throw std::runtime_error("mkdirat in the chain");
      entries.push_back(below + "d");
    }
    if (file) {
      const int made = openat(directory, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (made < 0) throw std::runtime_error("a file in the chain");
      close(made);
      entries.push_back(below + "f");
    }
    const int next =
        level < depth ? openat(directory, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    close(directory);
    directory = next;
    below += "d/";
  }
  return entries;
}

std::optional<std::pair<int, int>> ErrorShown(const std::string& out) {
  const auto error = out.find("Error   : ");
  const auto step = out.find("On line : ");
  if (error == std::string::npos || step == std::string::npos) return std::nullopt;
  return std::make_pair(std::atoi(out.c_str() + error + 10), std::atoi(out.c_str() + step + 10));
}

void MakeSiteEndingInTheFatalReport(const std::string& dir) {
  MakeDirectory(dir + "/EMPTY");
  WriteFile(dir + "/INDEX.DAT", ListFile("Total:", "files", {{"A:", "EMPTY", "files"}}));
  // 600 bytes of head: the first block is written while the head is copied,
  // the rest of the head, the list and the total wait for the close.
  std::vector<std::string> lines(10, std::string(58, 'h'));
  lines.push_back(kStartMarker);
  lines.push_back("the old list, never ended");
  WriteFile(dir + "/INDEX.HTM", CrLf(lines));
}

RunResult RunTallyup(const std::string& dir, const std::vector<std::string>& args,
                     RunOptions options) {
  std::vector<std::string> argv = {TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  options.cwd = dir;
  options.fastClock = true;
  return Run(argv, options);
}

}  // namespace test_tools
