#include "app/settings_loading.h"

#include <array>
#include <string>

#include "app/failure_line.h"
#include "support/dos/settings_places.h"
#include "support/dos/whole_files.h"

namespace app {
namespace {

struct Key {
  std::string_view name;
  std::string InstallationSettings::*text;
};

constexpr std::array<Key, 5> kKeys = {{
    {"publisher_notice", &InstallationSettings::publisherNotice},
    {"dialup_1", &InstallationSettings::firstDialUp},
    {"dialup_2", &InstallationSettings::secondDialUp},
    {"telnet_host", &InstallationSettings::telnetWebHost},
    {"email", &InstallationSettings::emailAddress},
}};

std::string Where(const std::string& file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) : file;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void Refuse(const std::string& file, int line, const std::string& problem) {
  throw SettingsError(file, line, problem);
}

std::string Quoted(std::string_view name) {
  std::string quoted(1, '"');
  quoted.append(name).push_back('"');
  return quoted;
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

SettingsError::SettingsError(const std::string& file, int line, const std::string& problem)
    : std::runtime_error(Where(file, line) + ": " + problem) {}

void ReadSettingsText(std::string_view text, const std::string& fileName,
                      InstallationSettings& settings) {
  std::array<int, kKeys.size()> setOnLine{};
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A file edited on DOS reads the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](const std::string& problem) { Refuse(fileName, lineNumber, problem); };
    const std::size_t equals = line.find('=');
    const std::string_view name = Trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || name.empty()) fail("expected \"key = value\"");
    std::size_t index = 0;
    while (index < kKeys.size() && kKeys[index].name != name) ++index;
    if (index == kKeys.size()) fail("unknown setting " + Quoted(name));
    if (setOnLine[index] != 0) {
      fail(Quoted(name) + " set again (first on line " + std::to_string(setOnLine[index]) + ")");
    }
    std::string_view value = Trimmed(line.substr(equals + 1));
    // Quotes keep blanks at the value's ends; nothing inside them is special.
    if (!value.empty() && value.front() == '"') {
      if (value.size() < 2 || value.back() != '"') {
        fail("the value of " + Quoted(name) + " has no closing double quote");
      }
      value = value.substr(1, value.size() - 2);
    }
    if (value.size() > kSettingValueLimit) {
      fail("the value of " + Quoted(name) + " is longer than " +
           std::to_string(kSettingValueLimit) + " bytes");
    }
    setOnLine[index] = lineNumber;
    settings.*kKeys[index].text = std::string(value);
  }
}

std::vector<std::string> SettingsFiles() { return dos::SettingsFiles(); }

InstallationSettings LoadSettings(const std::vector<std::string>& files) {
  InstallationSettings settings;
  for (const std::string& file : files) ReadSettingsFile(file, settings);
  return settings;
}

std::string SettingsErrorLine(const SettingsError& error) {
  return std::string(kProgramName) + ": " + error.what();
}

}  // namespace app
