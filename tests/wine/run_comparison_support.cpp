#include <algorithm>
#include <filesystem>

#include "tests/tools/site_tools.h"
#include "tests/wine/run_comparison.h"

namespace wine {

std::map<std::string, std::string> Tree(const std::string& dir,
                                        const std::vector<std::string>& left) {
  std::map<std::string, std::string> tree;
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string path = fs::relative(entry.path(), dir).generic_string();
    const std::string name = entry.path().filename().string();
    if (std::find(left.begin(), left.end(), path) != left.end() ||
        std::find(left.begin(), left.end(), name) != left.end()) {
      continue;
    }
    // The Linux program's lock file, in whichever directory it ran: the
    // Windows program locks otherwise.
    if (name == test_tools::kLockFile) continue;
    tree[path] = entry.is_directory() ? "<directory>" : test_tools::ReadFile(entry.path());
  }
  return tree;
}

std::vector<std::string> HostNeutralLines(const std::string& err) {
  std::vector<std::string> lines;
  for (auto line : test_tools::Lines(err, "\n")) {
    if (line.ends_with("\r")) line.pop_back();
    if (line.starts_with("tallyup: warning: ")) {
      lines.push_back(line);
    } else if (line.starts_with("tallyup: error ")) {
      lines.push_back(line.substr(0, line.find(" (")));
    }
  }
  return lines;
}

}  // namespace wine
