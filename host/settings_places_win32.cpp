#include "host/processes.h"
#include "host/settings_places.h"

namespace host {

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files;
  // Where the program is installed is not known: no system settings.
  if (lean::Text directory; !ExecutableDirectory(directory).failed()) {
    files.push_back(std::string(directory) + "\\tallyup.conf");
  }
  if (lean::Text appData; EnvironmentValue("APPDATA=", appData) && !appData.empty()) {
    files.push_back(std::string(appData) + "\\tallyup\\tallyup.conf");
  }
  return files;
}

}  // namespace host
