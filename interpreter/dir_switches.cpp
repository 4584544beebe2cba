#include "interpreter/dir_switches.h"

#include "dos/lookup.h"
#include "dos/names.h"

namespace tallycmd {
namespace {

// 0 for a letter that is no attribute.
unsigned AttributeOfLetter(char letter) {
  switch (host::FoldCase(letter)) {
    case 'D':
      return kDirectoryAttribute;
    case 'H':
      return kHiddenAttribute;
    case 'R':
      return kReadOnlyAttribute;
    case 'A':
      return kArchiveAttribute;
    case 'S':
      return kSystemAttribute;
    default:
      return 0;
  }
}

// "A", "A:", "A:-D", "AHD", ...: the letters after A, each maybe negated.
// False when a letter is no attribute.
bool ParseAttributeSwitch(View piece, AttributeRule& parsed) {
  AttributeRule rule;
  rule.given = true;
  piece.remove_prefix(1);
  if (!piece.empty() && piece.front() == ':') piece.remove_prefix(1);
  while (!piece.empty()) {
    const bool negated = piece.front() == '-';
    if (negated) piece.remove_prefix(1);
    if (piece.empty()) return false;
    const unsigned attribute = AttributeOfLetter(piece.front());
    if (attribute == 0) return false;
    (negated ? rule.excluded : rule.required) |= attribute;
    piece.remove_prefix(1);
  }
  parsed = rule;
  return true;
}

// Applies every piece of a switch word to `request`; false, with `request`
// untouched, when a piece is not a known switch.
bool ApplySwitchWord(View word, DirRequest& request) {
  if (word.size() < 2 || word.front() != '/') return false;
  DirRequest changed = request;
  size_t start = 1;
  while (start <= word.size()) {
    size_t end = word.find('/', start);
    if (end == View::npos) end = word.size();
    const View piece = word.substr(start, end - start);
    if (piece.empty()) return false;
    const char letter = host::FoldCase(piece.front());
    if (letter == 'B' && piece.size() == 1) {
      changed.bare = true;
    } else if (letter == 'S' && piece.size() == 1) {
      changed.recursive = true;
    } else if (letter == 'A') {
      if (!ParseAttributeSwitch(piece, changed.attributes)) return false;
    } else {
      return false;
    }
    start = end + 1;
  }
  request = lean::Move(changed);
  return true;
}

unsigned AttributesOf(const dos::FoundEntry& entry) {
  unsigned attributes = 0;
  if (entry.kind == host::EntryKind::kDirectory) attributes |= kDirectoryAttribute;
  if (entry.kind == host::EntryKind::kFile) attributes |= kArchiveAttribute;
  if (entry.hidden) attributes |= kHiddenAttribute;
  if (entry.system) attributes |= kSystemAttribute;
  if (entry.readOnly) attributes |= kReadOnlyAttribute;
  return attributes;
}

}  // namespace

bool AttributeRule::Admits(const dos::FoundEntry& entry) const {
  if (entry.kind != host::EntryKind::kFile && entry.kind != host::EntryKind::kDirectory) {
    return false;
  }
  if (!given) return !entry.hidden && !entry.system;
  const unsigned attributes = AttributesOf(entry);
  return (attributes & required) == required && (attributes & excluded) == 0;
}

DirRequest ParseDirRequest(const List<Word>& arguments) {
  DirRequest request;
  for (const Word& word : arguments) {
    if (word.quoted || !ApplySwitchWord(word.text, request)) request.paths.push_back(word.text);
  }
  return request;
}

}  // namespace tallycmd
