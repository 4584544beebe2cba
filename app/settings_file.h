#pragma once

// The text of one settings file: lines of `key = value`, comments and blank
// lines (tallyup.conf(5) tells the rules).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/installation_settings.h"

namespace app {

// The longest value of a setting, in bytes.
inline constexpr std::size_t kSettingValueLimit = 255;

// A settings file that stops the run: what() is "FILE:LINE: problem", or
// "FILE: problem" when the problem is the whole file's.
class SettingsError : public std::runtime_error {
 public:
  SettingsError(const std::string& file, int line, const std::string& problem);
};

// Sets into `settings` what `text` gives; a setting it does not name keeps
// its value. A line that is not `key = value`, an unknown key, a key given
// twice, a quoted value without its closing quote and a value longer than
// the limit throw SettingsError naming `fileName` and the line.
void ReadSettingsText(std::string_view text, const std::string& fileName,
                      InstallationSettings& settings);

}  // namespace app
