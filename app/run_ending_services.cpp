#include "app/run_ending_services.h"

#include "support/console/console.h"
#include "support/dos/directory_lock.h"
#include "support/dos/terminal.h"
#include "support/files/channels.h"

namespace app {

void RunEndingServices::CloseAll() {
  try {
    channels_.CloseAll();
  } catch (...) {
    lock_.Release();
    throw;
  }
  lock_.Release();
}

bool RunEndingServices::AnyChannelOpen() const { return channels_.AnyOpen(); }

void RunEndingServices::FinishConsole() { console_.FinishConsole(); }

void RunEndingServices::WriteDirect(std::string_view text) { console_.WriteDirect(text); }

bool RunEndingServices::BothHandlesAreConsole() const {
  return dos::IsTerminal(dos::kStandardInput) && dos::IsTerminal(dos::kStandardOutput);
}

void RunEndingServices::WaitForKey() {
  console_.Flush();
  dos::FlushKeysAndWaitForOne();
}

}  // namespace app
