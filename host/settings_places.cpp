#include "host/settings_places.h"

namespace host {
namespace {

bool IsAbsolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

std::string InDirectory(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

std::optional<std::string> UserSettingsFile(const std::optional<std::string>& configHome,
                                            const std::optional<std::string>& home) {
  if (IsAbsolute(configHome)) return InDirectory(*configHome, "tallyup.conf");
  if (IsAbsolute(home)) return InDirectory(*home, ".config/tallyup.conf");
  return std::nullopt;
}

}  // namespace host
