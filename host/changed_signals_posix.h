#pragma once

// For the POSIX implementations alone: every signal the program changes for
// its own running, in one place. A child program gets each of them back at
// its default.

#include <signal.h>

namespace host {

// Failures in disguise, ignored: a closed pipe is a failed write, a file
// size limit a full disk.
inline constexpr int kFailureSignals[] = {SIGPIPE, SIGXFSZ};
// The terminal is given back, where a console holds it, and the signal
// report written before these end the process.
inline constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};
// Gives the terminal back before the process stops, and takes it again after.
inline constexpr int kSuspendSignal = SIGTSTP;

}  // namespace host
