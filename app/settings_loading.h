#pragma once

// Where the installation's settings come from, read once when the program
// starts, before anything is made.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/installation_settings.h"
#include "app/settings_file.h"

namespace app {

// A settings file is a handful of lines; a larger file is not one.
inline constexpr std::size_t kSettingsFileLimit = 65536;

// The files that settings are read from, in order: the system's, then the
// user's, whose settings win (where they stand on this host: dos::SettingsFiles).
std::vector<std::string> SettingsFiles();

// The build's settings, then what each file sets in turn. A file that is not
// there is no error; one that cannot be read or is malformed throws
// SettingsError.
InstallationSettings LoadSettings(const std::vector<std::string>& files);

// The line on standard error for a settings file that stopped the run,
// without its line end.
std::string SettingsErrorLine(const SettingsError& error);

}  // namespace app
