#include "app/settings_loading.h"

#include <array>
#include <string>

#include "app/failure_line.h"
#include "dos/failures.h"
#include "host/files.h"
#include "host/rights.h"
#include "host/settings_places.h"

namespace app {
namespace {

// A file that is there but cannot be read: the host's reason, in words.
struct UnreadableFile {
  std::string reason;
};

[[noreturn]] void ThrowReason(host::HostError error) {
  throw UnreadableFile{std::string(host::HostErrorText(error))};
}

struct ClosedAtEnd {
  host::Handle handle;
  ~ClosedAtEnd() { host::CloseHandle(handle); }
};

[[noreturn]] void ThrowRefused(const host::Refusal& refusal) {
  std::string reason = "not read: ";
  reason += refusal.path.empty() ? std::string(host::RefusalReason(refusal))
                                 : std::string(host::RefusalText(refusal));
  throw UnreadableFile{reason};
}

// The bytes of the regular file at `path`, at most `limit` + 1 of them (one
// more than the limit shows that the file is longer), or nothing when no
// file has that name (a missing component or a component that is no
// directory). A directory, a device, a pipe or a socket, and a file the host
// refuses to open or read, throw UnreadableFile; so do a link on the way
// that is neither the user's nor root's, and a file that is neither or that
// others may write (OpenSSH's StrictModes), of which nothing is read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  // Reached over the user's own ground: a link of another's on the way is
  // not followed.
  const host::Walk walk = host::WalkPath(host::kWorkingDirectory, path, host::LastLink::kFollowed);
  if (walk.refusal.trespass != host::Trespass::kNone) ThrowRefused(walk.refusal);
  if (walk.error.failed()) {
    if (dos::LeadsNowhere(walk.error)) return std::nullopt;
    ThrowReason(walk.error);
  }
  // Whatever stands there, opened without waiting: a named pipe must not
  // hold the run before it starts. What it is, is judged on the handle.
  host::OpenRequest request;
  request.expected = host::Expected::kAnything;
  request.refuseLink = walk.lastResolved;
  const host::Opened opened = host::OpenFile(walk.directory, walk.name.c_str(), request);
  host::CloseHandle(walk.directory);
  if (!opened.handle.open()) {
    if (dos::LeadsNowhere(opened.error)) return std::nullopt;
    ThrowReason(opened.error);
  }
  const ClosedAtEnd closed{opened.handle};
  host::EntryStatus status;
  if (const host::HostError error = host::StatusOf(opened.handle, status); error.failed()) {
    ThrowReason(error);
  }
  if (status.kind == host::EntryKind::kDirectory) throw UnreadableFile{"Is a directory"};
  if (status.kind != host::EntryKind::kFile) throw UnreadableFile{"not a regular file"};
  // A file that another may have written is none of the user's settings:
  // not a byte of it is read.
  host::Refusal refusal;
  if (!host::JudgeOwnFile(opened.handle, refusal)) ThrowRefused(refusal);

  std::string bytes;
  char buffer[4096];
  while (bytes.size() <= limit) {
    std::size_t got = 0;
    if (const host::HostError error = host::ReadSome(opened.handle, buffer, sizeof buffer, got);
        error.failed()) {
      ThrowReason(error);
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (bytes.size() > limit + 1) bytes.resize(limit + 1);
  return bytes;
}

struct Key {
  std::string_view name;
  std::string InstallationSettings::*text;
};

constexpr std::array<Key, 5> kKeys = {{
    {"publisher_notice", &InstallationSettings::publisherNotice},
    {"dialup_1", &InstallationSettings::firstDialUp},
    {"dialup_2", &InstallationSettings::secondDialUp},
    {"telnet_host", &InstallationSettings::telnetWebHost},
    {"email", &InstallationSettings::emailAddress},
}};

std::string Where(const std::string& file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) : file;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void Refuse(const std::string& file, int line, const std::string& problem) {
  throw SettingsError(file, line, problem);
}

std::string Quoted(std::string_view name) {
  std::string quoted(1, '"');
  quoted.append(name).push_back('"');
  return quoted;
}

void ReadSettingsFile(const std::string& path, InstallationSettings& settings) {
  std::optional<std::string> text;
  try {
    text = ReadWholeFile(path, kSettingsFileLimit);
  } catch (const UnreadableFile& unreadable) {
    throw SettingsError(path, 0, unreadable.reason);
  }
  if (!text) return;
  if (text->size() > kSettingsFileLimit) {
    throw SettingsError(path, 0, "larger than " + std::to_string(kSettingsFileLimit) + " bytes");
  }
  ReadSettingsText(*text, path, settings);
}

}  // namespace

SettingsError::SettingsError(const std::string& file, int line, const std::string& problem)
    : std::runtime_error(Where(file, line) + ": " + problem) {}

void ReadSettingsText(std::string_view text, const std::string& fileName,
                      InstallationSettings& settings) {
  std::array<int, kKeys.size()> setOnLine{};
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A file edited on DOS reads the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](const std::string& problem) { Refuse(fileName, lineNumber, problem); };
    const std::size_t equals = line.find('=');
    const std::string_view name = Trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || name.empty()) fail("expected \"key = value\"");
    std::size_t index = 0;
    while (index < kKeys.size() && kKeys[index].name != name) ++index;
    if (index == kKeys.size()) fail("unknown setting " + Quoted(name));
    if (setOnLine[index] != 0) {
      fail(Quoted(name) + " set again (first on line " + std::to_string(setOnLine[index]) + ")");
    }
    std::string_view value = Trimmed(line.substr(equals + 1));
    // Quotes keep blanks at the value's ends; nothing inside them is special.
    if (!value.empty() && value.front() == '"') {
      if (value.size() < 2 || value.back() != '"') {
        fail("the value of " + Quoted(name) + " has no closing double quote");
      }
      value = value.substr(1, value.size() - 2);
    }
    if (value.size() > kSettingValueLimit) {
      fail("the value of " + Quoted(name) + " is longer than " +
           std::to_string(kSettingValueLimit) + " bytes");
    }
    setOnLine[index] = lineNumber;
    settings.*kKeys[index].text = std::string(value);
  }
}

std::vector<std::string> SettingsFiles() { return host::SettingsFiles(); }

InstallationSettings LoadSettings(const std::vector<std::string>& files) {
  InstallationSettings settings;
  // A throw here discards the partly filled settings, so callers never see them.
  for (const std::string& file : files) ReadSettingsFile(file, settings);
  return settings;
}

std::string SettingsErrorLine(const SettingsError& error) {
  return std::string(kProgramName) + ": " + error.what();
}

}  // namespace app
