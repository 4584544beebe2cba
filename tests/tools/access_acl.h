#pragma once

// A POSIX access ACL as the host stores it in system.posix_acl_access: a
// version, then entries of tag, permissions and id, each little-endian.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace test_tools {

inline constexpr std::uint32_t kAclUserObject = 1, kAclUser = 2, kAclGroupObject = 4,
                               kAclMask = 0x10, kAclOther = 0x20;
inline constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;

inline std::string AccessAcl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string blob;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return blob;
}

}  // namespace test_tools
