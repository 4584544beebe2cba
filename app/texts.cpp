#include "app/texts.h"

#include "dos/names.h"
#include "support/errors/raise.h"

namespace app {

std::string JoinTexts(std::initializer_list<std::string_view> pieces) {
  std::size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  if (length > kTextLimit) errors::RaiseError(errors::kIllegalFunctionCall);
  std::string text;
  text.reserve(length);
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// As DOS folds a name's case: a to z alone.
std::string UpperCase(std::string_view text) { return host::FoldedCopy(text); }

}  // namespace app
