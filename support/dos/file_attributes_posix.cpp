#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "support/dos/common/host_handle_posix.h"
#include "support/dos/dos_error.h"
#include "support/dos/file_attributes.h"

namespace dos {
namespace {

// The names of a file's extended attributes; none where the file system
// keeps none.
std::vector<std::string> AttributeNames(int handle) {
  std::string names;
  for (;;) {
    const ssize_t size = flistxattr(handle, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return {};
      ThrowHostError(host::LastHostError());
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(handle, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) ThrowHostError(host::LastHostError());  // ERANGE: one was added meanwhile
  }
  std::vector<std::string> list;
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = names.find('\0', start);
    list.emplace_back(names.substr(start, end - start));
    start = end == std::string::npos ? names.size() : end + 1;
  }
  return list;
}

std::string AttributeValue(int handle, const std::string& name) {
  std::string value;
  for (;;) {
    const ssize_t size = fgetxattr(handle, name.c_str(), nullptr, 0);
    if (size < 0) ThrowHostError(host::LastHostError());
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = fgetxattr(handle, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) ThrowHostError(host::LastHostError());
  }
}

// The security label is carried where the host lets this process set it;
// without it the file is not more open to others than with it.
bool CarriedWherePermitted(std::string_view name) {
  return name.starts_with("security.") || name.starts_with("trusted.");
}

bool Refusal(int err) { return err == EPERM || err == EACCES || err == ENOTSUP; }

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names) {
    if (n == name) return true;
  }
  return false;
}

// False where the process may not give the file that owner and group: a
// run that is not root's (root in another user's directory runs as that
// user) replaces only a page it may give its own owner, never one of
// another user's with a file of its own.
bool CarryOwner(int to, const struct stat& from) {
  if (fchown(to, from.st_uid, from.st_gid) == 0) return true;
  if (errno != EPERM) ThrowHostError(host::LastHostError());
  return false;
}

}  // namespace

bool CarryAttributes(host::Handle fromFile, host::Handle toFile) {
  const int from = host::DescriptorOf(fromFile);
  const int to = host::DescriptorOf(toFile);
  // The owner and the permission bits, which the entry record leaves out.
  struct stat source {};
  if (fstat(from, &source) != 0) ThrowHostError(host::LastHostError());
  // The owner first: a change of owner may clear set-id bits.
  if (!CarryOwner(to, source)) return false;
  const std::vector<std::string> wanted = AttributeNames(from);
  for (const std::string& name : AttributeNames(to)) {
    if (Contains(wanted, name)) continue;
    if (fremovexattr(to, name.c_str()) != 0 && !(CarriedWherePermitted(name) && Refusal(errno))) {
      return false;
    }
  }
  // The bits before the ACL, which sets the group's bits to its mask.
  if (fchmod(to, source.st_mode & 07777) != 0) ThrowHostError(host::LastHostError());
  for (const std::string& name : wanted) {
    const std::string value = AttributeValue(from, name);
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    if (CarriedWherePermitted(name) && Refusal(errno)) continue;
    return false;
  }
  return true;
}

}  // namespace dos
