// Windows has no root whose rights a run in another user's directory
// could lend: a process has its user's rights alone, whoever owns the
// directory, and nothing is judged or changed here.

#include "host/root_rights.h"

namespace host {

std::string RootRights::Reason() const { return {}; }

RootRights TakeDirectoryOwnersRights(host::Handle) { return {}; }

}  // namespace host
