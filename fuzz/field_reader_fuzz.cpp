// The field reader and the page reader over any bytes, read through a real
// file on a channel, as the program reads its list file and its page.
//
// What must hold, as a DOS text and with line ends taken from the text (a
// Unix text when it holds no CR): reading ends; the only failures are
// "input past end of file" (62) and an over-long field (5); items never
// hold NUL bytes or more than the field limit; without double quotes an
// item holds no comma and no line-end byte and no blanks at its ends; the
// page's lines hold no line-end byte, no Ctrl-Z, and together every other
// byte before the first Ctrl-Z in order; a listing's lines are the items of
// its text with commas and double quotes made letters.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/errors/raise.h"
#include "support/files/channels.h"
#include "support/files/field_reader.h"

namespace {

constexpr int kChannel = 1;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// A directory of its own, named in digits and capitals so that its DOS
// name is its host name and the file's name needs no search of /tmp.
const std::string& FileName() {
  static const std::string name = [] {
    for (unsigned n = static_cast<unsigned>(getpid()) % 1000000;; n = (n + 1) % 1000000) {
      char directory[32];
      std::snprintf(directory, sizeof directory, "/tmp/FZ%06u", n);
      if (mkdir(directory, 0700) == 0) return std::string(directory) + "/ITEMS.TXT";
      if (errno != EEXIST) Broken("no scratch directory");
    }
  }();
  return name;
}

void WriteInput(const uint8_t* data, size_t size) {
  const int fd = open(FileName().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Broken("cannot write the input file");
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) Broken("short write of the input file");
    done += static_cast<size_t>(n);
  }
  close(fd);
}

void ReadItems(std::string_view input, bool lineEndsFromText) {
  const bool quoteFree = input.find('"') == std::string_view::npos;
  files::Channels channels;
  channels.OpenChannel(FileName(), kChannel, files::Mode::kInput);
  if (lineEndsFromText) channels.TakeLineEndsFromText(kChannel);
  size_t items = 0;
  try {
    while (!channels.AtEnd(kChannel)) {
      const std::string item = channels.ReadItem(kChannel);
      if (++items > input.size() + 1) Broken("reading never ends");
      if (item.size() > files::kMaxFieldLength) Broken("an item past the field limit");
      if (item.find('\0') != std::string::npos) Broken("a NUL byte in an item");
      if (quoteFree) {
        if (item.find_first_of(std::string_view(",\r\n", 3)) != std::string::npos) {
          Broken("an unquoted item with a comma or a line-end byte");
        }
        if (!item.empty() && (item.front() == ' ' || item.front() == '\t' || item.back() == ' ')) {
          Broken("an unquoted item with a blank at its ends");
        }
      }
    }
  } catch (const errors::RaisedError& error) {
    if (error.number != errors::kInputPastEnd && error.number != errors::kIllegalFunctionCall) {
      Broken("a failure other than 62 or 5");
    }
  }
  channels.CloseAll();
}

void ReadLines(std::string_view input) {
  std::string text(input.substr(0, input.find('\x1a')));
  std::string expected;
  for (const char c : text) {
    if (c != '\r' && c != '\n') expected += c;
  }
  files::Channels channels;
  channels.OpenChannel(FileName(), kChannel, files::Mode::kInput);
  std::string joined;
  size_t lines = 0;
  try {
    while (!channels.AtEnd(kChannel)) {
      const std::string line = channels.ReadLine(kChannel);
      if (++lines > input.size() + 1) Broken("reading lines never ends");
      if (line.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string::npos) {
        Broken("a page line with a line-end byte or a Ctrl-Z");
      }
      joined += line;
    }
  } catch (const errors::RaisedError&) {
    Broken("a page line that should begin could not be read");
  }
  if (joined != expected) Broken("the page's lines lost or changed a byte");
  channels.CloseAll();
}

// Each answer of a reading to the end: an item, or the error that ended it.
template <typename Read>
std::vector<std::string> Answers(Read read) {
  files::Channels channels;
  channels.OpenChannel(FileName(), kChannel, files::Mode::kInput);
  std::vector<std::string> answers;
  try {
    while (!channels.AtEnd(kChannel)) answers.push_back("item " + read(channels));
  } catch (const errors::RaisedError& error) {
    answers.push_back("error " + std::to_string(error.number));
  }
  channels.CloseAll();
  return answers;
}

// A listing's lines are the field reader's items of the same text with its
// commas and double quotes made letters: the same number, the same values
// (a comma or quote of a line standing where the letter stands), and the
// same end; only a line that a field could not hold differs (5 for the
// field), so such texts are left out.
void ReadListing(std::string_view input) {
  auto lines = Answers([](files::Channels& c) { return c.ReadListingLine(kChannel); });
  std::string lettered(input);
  for (char& c : lettered) {
    if (c == ',' || c == '"') c = 'x';
  }
  WriteInput(reinterpret_cast<const uint8_t*>(lettered.data()), lettered.size());
  const auto items = Answers([](files::Channels& c) { return c.ReadItem(kChannel); });
  if (!items.empty() && items.back() == "error 5") return;
  for (auto& line : lines) {
    for (char& c : line) {
      if (c == ',' || c == '"') c = 'x';
    }
  }
  if (lines != items) Broken("a listing's lines are not the items of its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ReadItems(input, false);
  ReadItems(input, true);
  ReadLines(input);
  ReadListing(input);
  return 0;
}
