#include "host/names.h"

namespace host {

using lean::Text;
using lean::View;

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualFolded(View a, View b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

Text FoldedCopy(View text) {
  Text folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

}  // namespace host
