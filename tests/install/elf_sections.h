#pragma once

// The section names of an ELF file, to tell a stripped program from one
// that still carries its symbols and debug information.

#include <string>
#include <vector>

namespace install_test {

// The names of the sections of the 64-bit ELF file at `path`; empty when it
// is no such file.
std::vector<std::string> ElfSectionNames(const std::string& path);

}  // namespace install_test
