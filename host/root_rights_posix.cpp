// Root's rights: the run of root's becomes the directory's owner. Apart
// from the walk (rights_posix.cpp): the interpreter only inherits the ground
// they leave, and links none of the user lookups, which would bring the C
// library's stdio into its start.

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/posix.h"
#include "host/rights.h"

namespace host {

namespace {

// Whatever root's caller left open (a shell's descriptor of a root-only
// file, say) is root's, and goes nowhere near another user's processes:
// every handle above the standard ones is closed, as sudo's closefrom does,
// but the run's own handle of its directory.
void CloseCallersHandles(int kept) {
  const auto closeRange = [](unsigned first, unsigned last) {
    if (first > last || syscall(__NR_close_range, first, last, 0) == 0) return;
    rlimit limit{};
    const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t handle = first; handle <= last && handle < end; ++handle) {
      close(static_cast<int>(handle));
    }
  };
  closeRange(3, static_cast<unsigned>(kept) - 1);
  closeRange(static_cast<unsigned>(kept) + 1, ~0U);
}

// The user's uid, primary group and supplementary groups; a uid without an
// entry of its own gets the directory's group and no others. 0, or the
// errno of the step that failed.
int BecomeUser(uid_t uid, gid_t directoryGroup) {
  lean::Text buffer;
  buffer.append(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.append(buffer.size(), '\0');
  }
  const gid_t gid = found != nullptr ? found->pw_gid : directoryGroup;
  if (found != nullptr ? initgroups(found->pw_name, gid) != 0 : setgroups(0, nullptr) != 0) {
    return errno;
  }
  if (setgid(gid) != 0 || setuid(uid) != 0) return errno;
  // The change must hold for good: no way back to root.
  uid_t real, effective, saved;
  if (getresuid(&real, &effective, &saved) != 0) return errno;
  if (real != uid || effective != uid || saved != uid || getegid() != gid) return EPERM;
  if (setuid(0) == 0) return EPERM;
  // The process, that user's now, still holds root's terminal and root's
  // environment: that user may not trace it or read it through /proc,
  // whatever the host's fs.suid_dumpable lets users do to processes that
  // changed their user.
  if (prctl(PR_SET_DUMPABLE, 0) != 0) return errno;
  return 0;
}

}  // namespace

lean::Text RootRights::Reason() const {
  char text[160];
  if (run == RootRun::kOthersMayWrite) {
    snprintf(text, sizeof text, "writable by others (mode %04o%s)", mode, byAcl ? ", ACL" : "");
  } else if (run == RootRun::kOwnerNotTaken) {
    const lean::View why = host::HostErrorText(error);
    snprintf(text, sizeof text, "owned by uid %u, who could not be become (%.*s)", owner,
             static_cast<int>(why.size()), why.data());
  } else {
    return {};
  }
  return text;
}

RootRights TakeDirectoryOwnersRights(host::Handle directory) {
  RootRights rights;
  rights.user = geteuid();
  if (geteuid() != 0) return rights;
  rights.asRoot = true;
  const int handle = host::DescriptorOf(directory);
  // The owner and the permission bits, which the entry record leaves out:
  // no other host has them.
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    rights.run = RootRun::kOwnerNotTaken;
    rights.error = host::LastHostError();
    return rights;
  }
  rights.owner = st.st_uid;
  rights.mode = st.st_mode & 07777;
  if (st.st_uid == 0) {
    if (host::OthersMayWrite(directory, rights.byAcl)) rights.run = RootRun::kOthersMayWrite;
    return rights;
  }
  CloseCallersHandles(handle);
  rights.error = host::HostError{BecomeUser(st.st_uid, st.st_gid)};
  rights.run = rights.error.failed() ? RootRun::kOwnerNotTaken : RootRun::kAsOwner;
  rights.user = geteuid();
  // The interpreter, that user's too, keeps to the ground the run keeps to.
  if (rights.run == RootRun::kAsOwner) host::TellChildrenStartedAsRoot();
  return rights;
}

}  // namespace host
