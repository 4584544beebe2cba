#include "app/settings_loading.h"

#include "support/dos/settings_places.h"
#include "support/dos/whole_files.h"

namespace app {
namespace {

void ReadSettingsFile(const std::string& path, InstallationSettings& settings) {
  std::optional<std::string> text;
  try {
    text = dos::ReadWholeFile(path, kSettingsFileLimit);
  } catch (const dos::UnreadableFile& unreadable) {
    throw SettingsError(path, 0, unreadable.reason);
  }
  if (!text) return;
  if (text->size() > kSettingsFileLimit) {
    throw SettingsError(path, 0, "larger than " + std::to_string(kSettingsFileLimit) + " bytes");
  }
  ReadSettingsText(*text, path, settings);
}

}  // namespace

std::vector<std::string> SettingsFiles() { return dos::SettingsFiles(); }

InstallationSettings LoadSettings(const std::vector<std::string>& files) {
  InstallationSettings settings;
  for (const std::string& file : files) ReadSettingsFile(file, settings);
  return settings;
}

std::string SettingsErrorLine(const SettingsError& error) {
  return std::string("tallyup: ") + error.what();
}

}  // namespace app
