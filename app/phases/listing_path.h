#pragma once

#include <string>
#include <string_view>

namespace app {

// Whether a listing path can stand in "dir/b PATH >>spit.dog" without the
// command interpreter reading any of it as syntax of its own: no command
// separator, pipe, redirection, escape or variable (& | < > ^ %), no line
// end, and double quotes in pairs, so that the redirection behind the path
// stays outside them. The rule holds for every interpreter, so that a list
// file works alike whatever COMSPEC names.
// What of the path the interpreter would read so, as a person names it
// ("'&'", "a line end", "an unpaired double quote"); empty for an inert path.
std::string SyntaxInListingPath(std::string_view path);
inline bool IsInertListingPath(std::string_view path) { return SyntaxInListingPath(path).empty(); }

// The listing path as the listing command hands it on: one that holds a
// blank, a tab, ",", ";" or "=" (where cmd.exe ends a word) goes in double
// quotes, so that every interpreter lists the one path; the switches that
// end it (" /S", " /A:H", any word that begins with "/") stay behind the
// quotes. A path with a double quote of its own is handed on as written:
// its quotes are its writer's.
std::string ListingArgument(std::string_view path);

}  // namespace app
