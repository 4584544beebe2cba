#pragma once

#include <string>

#include "support/errors/raise.h"

namespace app {

// The program's name at the start of each of its lines on standard error.
inline constexpr const char* kProgramName = "tallyup";

// The line that standard error gets for a failure, in the usual form:
//   tallyup: error 53 at step 71: INDEX.HTM (/srv/www/index.htm): No such file or directory
// The file is named where the failing operation worked on one (its host
// path where the name reached one); the reason is the host's where the host
// failed, else the error's own message.
std::string FailureLine(int number, unsigned step, const errors::FailureDetail& detail);

}  // namespace app
