#include <cstdlib>

#include "tests/e2e/site.h"

namespace e2e {

std::string ListFile(const std::string& totalLead, const std::string& totalTrail,
                     const std::vector<Record>& records) {
  std::vector<std::string> lines = {"-", totalLead, totalTrail};
  for (const auto& r : records) {
    lines.push_back(r.lead);
    lines.push_back(r.path);
    lines.push_back(r.trail);
  }
  return test_tools::CrLf(lines);
}

std::string Page(const std::vector<std::string>& before, const std::vector<std::string>& oldList,
                 const std::vector<std::string>& after) {
  std::vector<std::string> lines = before;
  lines.push_back("<!--#LIST -->");
  lines.insert(lines.end(), oldList.begin(), oldList.end());
  lines.push_back("<!--#ENDLIST -->");
  lines.insert(lines.end(), after.begin(), after.end());
  return test_tools::CrLf(lines);
}

void Fill(const std::string& directory, int count, const std::string& prefix) {
  test_tools::MakeDirectory(directory);
  for (int i = 1; i <= count; ++i) {
    test_tools::WriteFile(directory + "/" + prefix + std::to_string(i), "x");
  }
}

std::optional<std::pair<int, int>> ErrorShown(const std::string& out) {
  const auto error = out.find("Error   : ");
  const auto step = out.find("On line : ");
  if (error == std::string::npos || step == std::string::npos) return std::nullopt;
  return std::make_pair(std::atoi(out.c_str() + error + 10), std::atoi(out.c_str() + step + 10));
}

test_tools::RunResult RunTallyup(const std::string& dir, const std::vector<std::string>& args,
                                 test_tools::RunOptions options) {
  std::vector<std::string> argv = {test_tools::TallyupExe()};
  argv.insert(argv.end(), args.begin(), args.end());
  options.cwd = dir;
  options.fastClock = true;
  return test_tools::Run(argv, options);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace e2e
