#include "support/errors/raise.h"

namespace errors {

void RaiseError(int number) { throw RaisedError{number}; }

}  // namespace errors
