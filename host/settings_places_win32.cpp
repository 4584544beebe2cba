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
  std::vector<std::string> files;
  // Where the program is installed is not known: no system settings.
  if (lean::Text directory; !ExecutableDirectory(directory).failed()) {
    files.push_back(std::string(directory) + "\\tallyup.conf");
  }
  const std::optional<std::string> appData = Environment("APPDATA=");
  if (appData && !appData->empty()) files.push_back(*appData + "\\tallyup\\tallyup.conf");
  return files;
}

}  // namespace host
