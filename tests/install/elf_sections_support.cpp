#include <elf.h>

#include <cstring>

#include "tests/install/elf_sections.h"
#include "tests/tools/test_tools.h"

namespace install_test {

namespace {

// A copy of the `T` that stands at `offset`, if the file is long enough.
template <typename T>
bool ReadAt(const std::string& bytes, std::size_t offset, T& value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::vector<std::string> ElfSectionNames(const std::string& path) {
  const std::string bytes = test_tools::ReadFile(path);
  Elf64_Ehdr header;
  if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
    return {};
  }
  const auto section = [&](std::size_t index, Elf64_Shdr& out) {
    return ReadAt(bytes, header.e_shoff + index * sizeof(Elf64_Shdr), out);
  };
  Elf64_Shdr names;
  if (!section(header.e_shstrndx, names)) return {};
  std::vector<std::string> result;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr s;
    if (!section(i, s) || names.sh_offset + s.sh_name >= bytes.size()) return {};
    result.emplace_back(bytes.c_str() + names.sh_offset + s.sh_name);
  }
  return result;
}

}  // namespace install_test
