#include "host/process.h"
#include "host/settings_places.h"

namespace host {

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files = {"/etc/tallyup.conf"};
  const std::optional<std::string> user =
      UserSettingsFile(EnvironmentValue("XDG_CONFIG_HOME="), EnvironmentValue("HOME="));
  if (user) files.push_back(*user);
  return files;
}

}  // namespace host
