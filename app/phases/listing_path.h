#pragma once

#include <string_view>

namespace app {

// Whether a listing path can stand in "dir/b PATH >>spit.dog" without the
// command interpreter reading any of it as syntax of its own: no command
// separator, pipe, redirection, escape or variable (& | < > ^ %), no line
// end, and double quotes in pairs, so that the redirection behind the path
// stays outside them. The rule holds for every interpreter, so that a list
// file works alike whatever COMSPEC names.
bool IsInertListingPath(std::string_view path);

}  // namespace app
