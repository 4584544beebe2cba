// Where a name really leads: its links resolved one by one, each read from
// the directory it stands in.

#include <fcntl.h>
#include <unistd.h>

#include "support/dos/common/host_handle_posix.h"
#include "support/dos/common/host_paths.h"
#include "support/dos/dos_error.h"
#include "support/dos/held_files.h"

namespace dos {
namespace {

// As many links as the host follows in one path.
constexpr int kLinkLimit = 40;

std::string LinkTarget(const HeldEntry& held, std::uint64_t size) {
  std::string target(static_cast<std::size_t>(size > 0 ? size : 256), '\0');
  for (;;) {
    const ssize_t n = readlinkat(host::DescriptorOf(held.directory.handle()), held.name.c_str(),
                                 target.data(), target.size());
    if (n < 0) ThrowHostError(host::LastHostError());
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

HeldEntry HoldEntryAt(host::Handle base, const std::string& path) {
  HeldEntry held{OpenDirectoryAt(base, host::ParentOfHostPath(path)),
                 std::string(host::LastComponentOfHostPath(path))};
  for (int links = 0;; ++links) {
    host::EntryStatus status;
    ThrowIfFailed(host::StatusAt(held.directory.handle(), held.name.c_str(),
                                 host::Links::kNotFollowed, status));
    if (status.kind != host::EntryKind::kLink) return held;
    if (links == kLinkLimit) ThrowHostError(host::HostError{ELOOP});
    const std::string target = LinkTarget(held, status.size);
    // A relative target is read from the link's own directory, an absolute
    // one from the root.
    held.directory = OpenDirectoryAt(held.directory.handle(), host::ParentOfHostPath(target));
    held.name = std::string(host::LastComponentOfHostPath(target));
  }
}

}  // namespace dos
