#include "interpreter/dos_paths.h"

#include "interpreter/command_failure.h"
#include "interpreter/messages.h"
#include "support/dos/common/host_names.h"

namespace tallycmd {
namespace {

// Besides what the name rules refuse: the wildcards, the separators, and
// DEL, which shows as nothing on a screen.
bool IsForbiddenInDosName(unsigned char c) {
  return dos::IsForbiddenInName(c) || c == 0x7F || c == '*' || c == '?' || c == '\\' || c == '/';
}

}  // namespace

bool IsRelativePath(std::string_view text) { return dos::IsRelativeLongPath(text); }

InterpreterPath ParsePath(std::string_view text, const std::vector<std::string>& workingDirectory) {
  const dos::LongPath parsed = dos::ParseLongPath(text, workingDirectory);
  if (parsed.otherDrive) Fail(kInvalidDrive);
  return {parsed.components, parsed.endsWithSeparator, parsed.aboveRoot};
}

InterpreterPath ResolvePath(std::string_view text) {
  if (!IsRelativePath(text)) return ParsePath(text, {});
  return ParsePath(text, dos::CurrentDirectoryComponents());
}

std::string DosSafeName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    if (IsForbiddenInDosName(static_cast<unsigned char>(c))) c = '_';
  }
  return safe;
}

std::string DosFormOf(std::string_view hostPath) {
  std::string form = "C:";
  std::size_t start = 0;
  while (start < hostPath.size()) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) end = hostPath.size();
    if (end > start) {
      form += '\\';
      form += DosSafeName(hostPath.substr(start, end - start));
    }
    start = end + 1;
  }
  if (form.size() == 2) form += '\\';
  return form;
}

}  // namespace tallycmd
