#include "host/process.h"
#include "host/settings_places.h"

namespace host {

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files;
  // Where the program is installed is not known: no system settings.
  if (std::string directory; !ExecutableDirectory(directory).failed()) {
    files.push_back(directory + "\\tallyup.conf");
  }
  const std::optional<std::string> appData = EnvironmentValue("APPDATA=");
  if (appData && !appData->empty()) files.push_back(*appData + "\\tallyup\\tallyup.conf");
  return files;
}

}  // namespace host
