#pragma once

// Where an installation's settings files stand on this host, in the order
// they are read: the system's first, then the user's, whose settings win.

#include <optional>
#include <string>
#include <vector>

namespace host {

// The user's settings file on a POSIX host: tallyup.conf in
// $XDG_CONFIG_HOME, or in $HOME/.config when that is unset, empty or not an
// absolute path; none without an absolute HOME either.
std::optional<std::string> UserSettingsFile(const std::optional<std::string>& configHome,
                                            const std::optional<std::string>& home);

// POSIX: /etc/tallyup.conf, then the user's file as above. Windows:
// tallyup.conf beside the program (the folder the administrator unpacked it
// into), then %APPDATA%\tallyup\tallyup.conf; never a folder any user may
// make, such as \etc on the current drive.
std::vector<std::string> SettingsFiles();

}  // namespace host
