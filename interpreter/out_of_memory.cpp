#include "interpreter/out_of_memory.h"

#include "interpreter/messages.h"
#include "support/dos/common/file_handles.h"
#include "support/dos/common/process_exit.h"

namespace tallycmd {

void EndForWantOfMemory() {
  const host::Handle screen = host::StandardHandle(host::StandardStream::kError);
  const View message = TextOf(Message::kOutOfMemory);
  host::WriteEveryByte(screen, message.data(), message.size());
  const View lineEnd = host::StandardLineEnd();
  host::WriteEveryByte(screen, lineEnd.data(), lineEnd.size());
  host::EndProcessNow(1);
}

}  // namespace tallycmd
