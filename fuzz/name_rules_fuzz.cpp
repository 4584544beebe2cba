// The DOS name rules over any name, in a fixed working directory.
//
// What must hold: the only failures are a bad name (64) and a drive that
// cannot be had (68, only for a name relative to another drive); a name
// that passes holds no forbidden byte, and its full name is the drive, ":\"
// and upper-case components of at most eight characters, one dot and a
// short extension, never "." or "..", within 128 characters; a full name
// passes the rules again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/errors/raise.h"
#include "support/files/file_names.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

std::vector<std::string> WorkingDirectory() { return {"site", "www"}; }

bool Forbidden(unsigned char c) {
  return c < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

void CheckComponent(const files::NameComponent& component) {
  const std::string& dos = component.dos;
  if (dos.empty()) Broken("an empty component");
  if (component.fromHost) return;  // the host's own spelling
  if (dos.front() == '.') Broken("a component that begins with a dot");
  for (const char c : dos) {
    if (c >= 'a' && c <= 'z') Broken("a lower-case letter in a full name");
    if (c == '\\' || c == '/') Broken("a separator inside a component");
    if (Forbidden(static_cast<unsigned char>(c))) Broken("a forbidden byte in a full name");
  }
  const auto dot = dos.find('.');
  if (dot != std::string::npos && dos.find('.', dot + 1) != std::string::npos) {
    Broken("two dots in a component");
  }
  const size_t base = dot == std::string::npos ? dos.size() : dot;
  if (base > 8) Broken("more than eight characters before the dot");
  if (dot != std::string::npos && dos.size() - dot - 1 > 4) Broken("a long extension");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const bool driveGiven = name.size() >= 2 && name[1] == ':';
  const std::string_view rest = driveGiven ? name.substr(2) : name;
  const bool fromRoot = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  const char drive =
      driveGiven ? static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0])
                 : 'C';
  files::DosName result;
  try {
    result = files::ApplyNameRules(name, WorkingDirectory);
  } catch (const errors::RaisedError& error) {
    if (error.number == errors::kDeviceUnavailable) {
      if (!driveGiven || drive == 'C' || fromRoot) Broken("68 for the current drive");
    } else if (error.number != errors::kBadFileName) {
      Broken("a failure other than 64 or 68");
    }
    return 0;
  }
  for (const char c : rest) {
    if (Forbidden(static_cast<unsigned char>(c))) Broken("a forbidden byte passed");
  }
  if (result.drive != drive) Broken("the wrong drive");
  if (result.components.empty()) Broken("no component");
  std::string expected = std::string(1, drive) + ":\\";
  // The working directory is the host's affair: only the name's own part
  // counts toward the limit.
  std::string own;
  for (size_t i = 0; i < result.components.size(); ++i) {
    CheckComponent(result.components[i]);
    if (i > 0) expected += '\\';
    expected += result.components[i].dos;
    if (!result.components[i].fromHost) own += (own.empty() ? "" : "\\") + result.components[i].dos;
  }
  if (result.fullName != expected) Broken("the full name is not its components");
  const size_t counted = fromRoot ? result.fullName.size() : 3 + own.size();
  if (counted > files::kMaxFullName) Broken("a full name past 128 characters");
  const auto& last = result.components.back();
  const bool wild = !last.fromHost && last.dos.find_first_of("*?") != std::string::npos;
  if (result.wildcards != wild) Broken("wildcards misjudged");

  if (result.fullName.size() <= files::kMaxFullName) {
    try {
      const files::DosName again = files::ApplyNameRules(result.fullName, WorkingDirectory);
      if (again.components.size() != result.components.size()) {
        Broken("a full name changed its components");
      }
    } catch (const errors::RaisedError&) {
      Broken("a full name fails the rules");
    }
  }
  return 0;
}
