#include "host/rights.h"

namespace host {

namespace {

GroundRules groundRules;

lean::Text Octal(unsigned mode) {
  lean::Text digits;
  for (int shift = 9; shift >= 0; shift -= 3)
    digits += static_cast<char>('0' + ((mode >> shift) & 7));
  return digits;
}

lean::Text Owned(lean::View what, const Refusal& refusal) {
  lean::Text text(what);
  text += " of uid ";
  text += lean::Decimal(refusal.owner);
  text += ", neither root's nor the run's user's";
  return text;
}

lean::Text Writable(lean::View what, const Refusal& refusal) {
  lean::Text text(what);
  text += " that others may write (mode ";
  text += Octal(refusal.mode);
  if (refusal.byAcl) text += ", ACL";
  text += ')';
  return text;
}

}  // namespace

void SetGroundRules(const GroundRules& rules) { groundRules = rules; }

const GroundRules& CurrentGroundRules() { return groundRules; }

lean::Text RefusalReason(const Refusal& refusal) {
  switch (refusal.trespass) {
    case Trespass::kNone:
      break;
    case Trespass::kLinkOwner:
      return Owned("a link", refusal);
    case Trespass::kDirectoryOwner:
      return Owned("a directory", refusal);
    case Trespass::kFileOwner:
      return Owned("a file", refusal);
    case Trespass::kOthersMayWrite:
      return Writable("a directory of root's", refusal);
    case Trespass::kFileOthersMayWrite:
      return Writable("a file", refusal);
  }
  return {};
}

lean::Text RefusalText(const Refusal& refusal) {
  lean::Text text = refusal.path;
  text += ": ";
  text += RefusalReason(refusal);
  return text;
}

}  // namespace host
