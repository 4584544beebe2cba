#pragma once

// What a file has beyond its bytes, carried from one open file to another:
// the page's attributes go over to the new page that replaces it.

#include "support/dos/common/host_handle.h"

namespace dos {

// Gives the file of `to` the owner and group of the file of `from`, its
// permission bits, and its extended attributes: user.* and system.* (the POSIX access ACL among
// them) always, security.* and trusted.* (the security label) where the host permits; an attribute
// `to` has and `from` lacks (an ACL inherited from a directory) is taken away. False when the owner
// and group, or an attribute that `from` has, could not be given to `to`, or one it lacks could not
// be taken away: `to` must then not take `from`'s place. Other failures throw host::DosError.
bool CarryAttributes(host::Handle from, host::Handle to);

}  // namespace dos
