#include "interpreter/dos_paths.h"

#include "interpreter/command_failure.h"
#include "interpreter/messages.h"
#include "support/dos/host_names.h"

namespace tallycmd {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' && IsLetter(text[0]);
}

std::string_view WithoutDrive(std::string_view text) {
  if (!HasDrive(text)) return text;
  if (!dos::DriveExists(text[0])) Fail(kInvalidDrive);
  return text.substr(2);
}

bool IsForbiddenInDosName(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '"':
    case ',':
    case '+':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
    case '*':
    case '?':
    case '\\':
    case '/':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsRelativePath(std::string_view text) {
  const std::string_view rest = WithoutDrive(text);
  return rest.empty() || !IsSeparator(rest.front());
}

InterpreterPath ParsePath(std::string_view text, const std::vector<std::string>& workingDirectory) {
  const std::string_view rest = WithoutDrive(text);
  InterpreterPath path;
  if (rest.empty() || !IsSeparator(rest.front())) path.components = workingDirectory;
  path.endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(start, end - start);
    if (component == "..") {
      if (path.components.empty()) {
        path.aboveRoot = true;
      } else {
        path.components.pop_back();
      }
    } else if (!component.empty() && component != ".") {
      path.components.emplace_back(component);
    }
    start = end + 1;
  }
  return path;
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
