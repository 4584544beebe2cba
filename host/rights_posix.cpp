#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "host/posix.h"
#include "host/rights.h"

namespace host {

namespace {

using lean::Text;
using lean::View;

// As many links as the host follows in one path.
constexpr int kLinkLimit = 40;

// One entry of a POSIX access ACL as the host stores it in
// system.posix_acl_access: after a 4-byte version, entries of 8 bytes, the
// tag (2), the permissions (2) and the id (4), each little-endian.
constexpr size_t kAclHeader = 4;
constexpr size_t kAclEntrySize = 8;
constexpr unsigned kAclUser = 0x02, kAclGroupObject = 0x04, kAclGroup = 0x08, kAclMask = 0x10,
                   kAclOther = 0x20;
constexpr unsigned kAclWrite = 2;

unsigned LittleEndian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Whether an access ACL lets anyone but the owner and root write: an entry
// of a named user (root's aside), of a group or of others, as far as the
// mask lets it.
bool AclLetsOthersWrite(const unsigned char* bytes, size_t size) {
  unsigned mask = 7;
  for (size_t at = kAclHeader; at + kAclEntrySize <= size; at += kAclEntrySize) {
    if (LittleEndian(bytes + at, 2) == kAclMask) mask = LittleEndian(bytes + at + 2, 2);
  }
  for (size_t at = kAclHeader; at + kAclEntrySize <= size; at += kAclEntrySize) {
    const unsigned tag = LittleEndian(bytes + at, 2);
    const unsigned permissions = LittleEndian(bytes + at + 2, 2);
    if (tag == kAclUser && LittleEndian(bytes + at + 4, 4) == 0) continue;
    const bool masked = tag == kAclUser || tag == kAclGroupObject || tag == kAclGroup;
    if ((masked && (permissions & mask & kAclWrite)) ||
        (tag == kAclOther && (permissions & kAclWrite))) {
      return true;
    }
  }
  return false;
}

// The access ACL of what `handle` holds, into `bytes`: its size, 0 where
// there is none, -1 where it cannot be read.
ssize_t AccessAcl(int handle, Text& bytes) {
  ssize_t size = fgetxattr(handle, "system.posix_acl_access", nullptr, 0);
  // A handle only to name entries by reads no attributes: a directory is
  // opened again to read them.
  int readable = -1;
  if (size < 0 && errno == EBADF) {
    readable = openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) return -1;
    handle = readable;
    size = fgetxattr(handle, "system.posix_acl_access", nullptr, 0);
  }
  if (size > 0) {
    bytes.clear();
    bytes.append(static_cast<size_t>(size), '\0');
    size = fgetxattr(handle, "system.posix_acl_access", bytes.data(), bytes.size());
  }
  const int why = errno;
  if (readable >= 0) close(readable);
  if (size < 0 && (why == ENODATA || why == EOPNOTSUPP)) return 0;
  return size;
}

// A directory's path as a person reads it, from the host's own record of
// the handle; the walked path where the host keeps none.
Text PathOfHandle(int handle, View walked) {
  char link[32] = "/proc/self/fd/";
  size_t at = 14;
  Text digits = lean::Decimal(static_cast<unsigned long long>(handle));
  for (const char c : digits) link[at++] = c;
  link[at] = '\0';
  if (handle == AT_FDCWD) memcpy(link, "/proc/self/cwd", sizeof "/proc/self/cwd");
  char target[4096];
  const ssize_t n = readlink(link, target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target || target[0] != '/') return Text(walked);
  return Text(target, static_cast<size_t>(n));
}

Text JoinShown(View directory, View name) {
  Text joined(directory);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The walk so far, for what it says when it ends.
struct Position {
  int handle = -1;  // the directory reached
  // The handle is the caller's base, until the walk leaves it: a walk that
  // leaves its base at once opens nothing of it.
  bool borrowed = false;
  Text walked;  // how it was reached from the start, for a host without /proc
  void Leave() {
    if (handle >= 0 && !borrowed) close(handle);
    handle = -1;
    borrowed = false;
  }
};

Walk Failed(Position& at, int code) {
  at.Leave();
  Walk walk;
  walk.error = HostError{code};
  return walk;
}

Walk Refused(Position& at, Refusal refusal) {
  at.Leave();
  Walk walk;
  walk.refusal = static_cast<Refusal&&>(refusal);
  return walk;
}

bool OthersMayWrite(int handle, const struct stat& status, bool& byAcl) {
  byAcl = false;
  if (status.st_mode & S_IWOTH) return true;
  // Without the group's write bit nobody but the owner may write: where an
  // ACL is set that bit is its mask.
  if (!(status.st_mode & S_IWGRP)) return false;
  Text acl;
  const ssize_t size = AccessAcl(handle, acl);
  if (size == 0) return true;  // the group's own bit
  byAcl = true;
  // An ACL that cannot be read is taken for one that lets others write.
  return size < 0 || AclLetsOthersWrite(reinterpret_cast<const unsigned char*>(acl.data()),
                                        static_cast<size_t>(size));
}

// The judgement of an entry the walk goes through, on its own handle's
// status: false, with what it is in `refusal`, where it is another's.
bool Judged(const struct stat& status, int handle, bool link, Refusal& refusal) {
  refusal.owner = status.st_uid;
  refusal.mode = status.st_mode & 07777;
  const GroundRules& rules = CurrentGroundRules();
  const bool own = status.st_uid == 0 || status.st_uid == rules.user;
  if (link) {
    if (!rules.links || own) return true;
    refusal.trespass = Trespass::kLinkOwner;
  } else {
    if (!rules.directories) return true;
    if (!own) {
      refusal.trespass = Trespass::kDirectoryOwner;
    } else if (status.st_uid != 0) {
      return true;
    } else if (OthersMayWrite(handle, status, refusal.byAcl)) {
      refusal.trespass = Trespass::kOthersMayWrite;
    } else {
      return true;
    }
  }
  return false;
}

// The link that `handle` holds (opened without following it).
bool ReadLink(int handle, size_t size, Text& target) {
  target.clear();
  target.append(size > 0 ? size : 256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(handle, "", target.data(), target.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < target.size()) {
      Text read(target.data(), static_cast<size_t>(n));
      target = static_cast<Text&&>(read);
      return true;
    }
    target.append(target.size(), '\0');
  }
}

// The walk starts again at the root, which is judged like any directory
// gone through; false, with the walk ended, where it cannot go on.
bool StartAtRoot(Position& at, Walk& ended) {
  at.Leave();
  at.handle = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  at.walked = "/";
  if (at.handle < 0) {
    ended = Failed(at, errno);
    return false;
  }
  struct stat status {};
  if (fstat(at.handle, &status) != 0) {
    ended = Failed(at, errno);
    return false;
  }
  Refusal refusal;
  if (Judged(status, at.handle, false, refusal)) return true;
  refusal.path = "/";
  ended = Refused(at, static_cast<Refusal&&>(refusal));
  return false;
}

// The directory reached is held for the caller, the base too.
Walk Reached(Position& at, View name, LastLink last) {
  if (at.borrowed) {
    at.handle = openat(at.handle, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    at.borrowed = false;
    if (at.handle < 0) return Failed(at, errno);
  }
  Walk walk;
  walk.directory = HandleOf(at.handle);
  walk.name = name;
  walk.lastResolved = last == LastLink::kFollowed;
  return walk;
}

}  // namespace

unsigned ProcessUser() { return geteuid(); }

void TellChildrenStartedAsRoot() { setenv(kStartedAsRootName, "1", 1); }

GroundRules InheritedGroundRules() {
  GroundRules rules;
  rules.user = geteuid();
  const char* started = getenv(kStartedAsRootName);
  rules.directories = rules.user == 0 || (started != nullptr && started[0] != '\0');
  rules.links = rules.directories;
  return rules;
}

bool OthersMayWrite(Handle handle, bool& byAcl) {
  struct stat status {};
  byAcl = false;
  return fstat(DescriptorOf(handle), &status) != 0 ||
         OthersMayWrite(DescriptorOf(handle), status, byAcl);
}

bool JudgeOwnFile(Handle file, Refusal& refusal) {
  struct stat status {};
  if (fstat(DescriptorOf(file), &status) != 0) return true;  // the read says what failed
  refusal.owner = status.st_uid;
  refusal.mode = status.st_mode & 07777;
  if (status.st_uid != 0 && status.st_uid != CurrentGroundRules().user) {
    refusal.trespass = Trespass::kFileOwner;
  } else if (OthersMayWrite(DescriptorOf(file), status, refusal.byAcl)) {
    refusal.trespass = Trespass::kFileOthersMayWrite;
  } else {
    return true;
  }
  return false;
}

Walk WalkPath(Handle base, View path, LastLink last) {
  Position at;
  Walk ended;
  // What is left to walk: the path, and in front of its rest the targets of
  // the links met on the way.
  Text remaining(path);
  size_t from = 0;
  int links = 0;
  if (!remaining.empty() && remaining.front() == '/') {
    if (!StartAtRoot(at, ended)) return ended;
  } else {
    at.handle = DescriptorOf(base);
    at.borrowed = true;
    at.walked = ".";
  }
  for (;;) {
    while (from < remaining.size() && remaining[from] == '/') ++from;
    if (from == remaining.size())
      return Reached(at, ".", last);  // the path names the directory reached
    size_t end = remaining.find('/', from);
    if (end == Text::npos) end = remaining.size();
    const Text component = remaining.substr(from, end - from);
    from = end;
    // Last only without a separator behind it: "D/" names a directory to
    // go through.
    const bool lastComponent = from == remaining.size();
    if (component == ".") continue;

    // The entry itself, a link not followed, held so that what is judged
    // is what is gone through.
    const bool parent = component == "..";
    const int entry = openat(at.handle, component.c_str(),
                             O_PATH | O_CLOEXEC | (parent ? O_DIRECTORY : O_NOFOLLOW));
    if (entry < 0) {
      if (lastComponent && errno == ENOENT) return Reached(at, component, last);
      return Failed(at, errno);
    }
    struct stat status {};
    if (fstat(entry, &status) != 0) {
      const int why = errno;
      close(entry);
      return Failed(at, why);
    }
    const bool link = S_ISLNK(status.st_mode);
    // What is named last is an entry of the directory reached, not gone
    // through: a file, or a directory ("D/." goes through D).
    if (lastComponent && !link && !parent) {
      close(entry);
      return Reached(at, component, last);
    }
    Refusal refusal;
    if (!Judged(status, entry, link, refusal)) {
      refusal.path = parent ? PathOfHandle(entry, JoinShown(at.walked, component))
                            : JoinShown(PathOfHandle(at.handle, at.walked), component);
      close(entry);
      return Refused(at, static_cast<Refusal&&>(refusal));
    }
    if (link) {
      if (lastComponent && last == LastLink::kNotFollowed) {
        close(entry);
        return Reached(at, component, last);
      }
      Text target;
      const bool read = ReadLink(entry, static_cast<size_t>(status.st_size), target);
      const int why = errno;
      close(entry);
      if (!read) return Failed(at, why);
      if (++links > kLinkLimit) return Failed(at, ELOOP);
      // The target takes the link's place: a relative one is read from the
      // link's own directory, an absolute one from the root.
      if (from < remaining.size()) target += remaining.view().substr(from);
      remaining = static_cast<Text&&>(target);
      from = 0;
      if (!remaining.empty() && remaining.front() == '/' && !StartAtRoot(at, ended)) return ended;
      continue;
    }
    if (!S_ISDIR(status.st_mode)) {
      close(entry);
      return Failed(at, ENOTDIR);
    }
    at.Leave();
    at.handle = entry;
    at.walked = JoinShown(at.walked, component);
  }
}

}  // namespace host
