#include "support/dos/dos_error.h"
#include "support/dos/process.h"
#include "support/dos/settings_places.h"

namespace dos {

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files;
  try {
    files.push_back(ExecutableDirectory() + "\\tallyup.conf");
  } catch (const host::DosError&) {
    // Where the program is installed is not known: no system settings.
  }
  const std::optional<std::string> appData = EnvironmentValue("APPDATA=");
  if (appData && !appData->empty()) files.push_back(*appData + "\\tallyup\\tallyup.conf");
  return files;
}

}  // namespace dos
