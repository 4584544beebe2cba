#include "app/settings_loading.h"

#include "support/dos/process.h"
#include "support/dos/whole_files.h"

namespace app {
namespace {

bool IsAbsolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

std::string InDirectory(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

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

std::optional<std::string> UserSettingsFile(const std::optional<std::string>& configHome,
                                            const std::optional<std::string>& home) {
  if (IsAbsolute(configHome)) return InDirectory(*configHome, "tallyup.conf");
  if (IsAbsolute(home)) return InDirectory(*home, ".config/tallyup.conf");
  return std::nullopt;
}

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files = {kSystemSettingsFile};
  const std::optional<std::string> user =
      UserSettingsFile(dos::EnvironmentValue("XDG_CONFIG_HOME="), dos::EnvironmentValue("HOME="));
  if (user) files.push_back(*user);
  return files;
}

InstallationSettings LoadSettings(const std::vector<std::string>& files) {
  InstallationSettings settings;
  for (const std::string& file : files) ReadSettingsFile(file, settings);
  return settings;
}

std::string SettingsErrorLine(const SettingsError& error) {
  return std::string("tallyup: ") + error.what() + "\n";
}

}  // namespace app
