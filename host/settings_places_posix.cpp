#include "host/processes.h"
#include "host/settings_places.h"

namespace host {

namespace {

std::optional<std::string> Environment(lean::View prefix) {
  lean::Text value;
  if (!EnvironmentValue(prefix, value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files = {"/etc/tallyup.conf"};
  const std::optional<std::string> user =
      UserSettingsFile(Environment("XDG_CONFIG_HOME="), Environment("HOME="));
  if (user) files.push_back(*user);
  return files;
}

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
