#pragma once

#include <string>

#include "app/settings.h"

namespace app {

// The texts of one installation: the build's values unless a settings file
// gives others.
struct InstallationSettings {
  // Follows the title on the title line, after one blank.
  std::string publisherNotice = settings::kPublisherNotice;
  // Where the error screen sends people for help.
  std::string firstDialUp = settings::kFirstDialUp;
  std::string secondDialUp = settings::kSecondDialUp;
  std::string telnetWebHost = settings::kTelnetWebHost;
  std::string emailAddress = settings::kEmailAddress;
};

}  // namespace app
