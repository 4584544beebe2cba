#pragma once

// DIR's switches and the entries they let through. Pure.

#include "dos/lookup.h"
#include "interpreter/command_parser.h"
#include "interpreter/texts.h"

namespace tallycmd {

// The DOS attributes as the host has them: D a directory, H hidden (a
// dot-name on POSIX, the attribute on Windows), R read-only (no write
// permission for the owner on POSIX), A every regular file (the archive bit
// is not looked at), S the system attribute, which only Windows has.
enum Attribute : unsigned {
  kDirectoryAttribute = 1,
  kHiddenAttribute = 2,
  kReadOnlyAttribute = 4,
  kArchiveAttribute = 8,
  kSystemAttribute = 16,
};

struct AttributeRule {
  bool given = false;     // /A in any form: hidden and system entries are not left out
  unsigned required = 0;  // /A:D, /A:H ...
  unsigned excluded = 0;  // /A:-D, /A:-H ...

  bool operator==(const AttributeRule&) const = default;
  bool NeedsReadOnly() const { return ((required | excluded) & kReadOnlyAttribute) != 0; }
  // Files and directories only: other host objects are never listed.
  bool Admits(const dos::FoundEntry& entry) const;
};

struct DirRequest {
  bool bare = false;       // /B
  bool recursive = false;  // /S
  AttributeRule attributes;
  List<Text> paths;

  bool operator==(const DirRequest&) const = default;
};

// A word is a switch only when every piece of it ("/b", "/B/S", "/a:-d")
// is a known one; any other word, "/srv/files" too, is a path.
DirRequest ParseDirRequest(const List<Word>& arguments);

}  // namespace tallycmd
