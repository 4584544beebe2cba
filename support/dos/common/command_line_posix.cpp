#include "support/dos/common/command_line.h"

namespace host {

bool CommandLineAsTyped(lean::Text&) { return false; }

}  // namespace host
