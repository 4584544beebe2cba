#pragma once

// Where the installation's settings come from, read once when the program
// starts, before anything is made, and the text of one settings file: lines
// of `key = value`, comments and blank lines (tallyup.conf(5) tells the
// rules).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// A settings file is a handful of lines; a larger file is not one.
inline constexpr std::size_t kSettingsFileLimit = 65536;

// The files that settings are read from, in order: the system's, then the
// user's, whose settings win (where they stand on this host: host::SettingsFiles).
std::vector<std::string> SettingsFiles();

// The build's settings, then what each file sets in turn. A file that is not
// there is no error; one that cannot be read or is malformed throws
// SettingsError.
InstallationSettings LoadSettings(const std::vector<std::string>& files);

// The line on standard error for a settings file that stopped the run,
// without its line end.
std::string SettingsErrorLine(const SettingsError& error);

}  // namespace app
