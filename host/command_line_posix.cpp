#include "host/command_line.h"

namespace host {

bool CommandLineAsTyped(lean::Text&) { return false; }

}  // namespace host
