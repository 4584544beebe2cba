#pragma once

// Turns a command line into a value before anything is opened or run. Pure:
// no file, no environment, no output.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tallycmd {

enum class RedirectionKind { kNone, kWrite, kAppend };

struct Redirection {
  RedirectionKind kind = RedirectionKind::kNone;
  std::string target;  // quotes removed

  bool operator==(const Redirection&) const = default;
};

// One blank-separated word; double quotes group blanks and are removed.
struct Word {
  std::string text;
  bool quoted = false;  // held a double quote: never a switch
  std::size_t end = 0;  // offset just past the word in the text it came from

  bool operator==(const Word&) const = default;
};

struct Command {
  std::string name;             // as typed; looked up with case folded
  std::string tail;             // the raw text after the name (ECHO prints it)
  std::vector<Word> arguments;  // the tail's words

  bool operator==(const Command&) const = default;
};

struct CommandLine {
  Command command;
  Redirection redirection;

  bool operator==(const CommandLine&) const = default;
};

struct Refusal {
  std::string message;

  bool operator==(const Refusal&) const = default;
};

// The command ends at its first CR, as a DOS command tail does. The checks
// for pipes, input redirection and a second output cover the whole text,
// so that nothing hidden behind a CR can slip a redirection in front of it.
std::variant<CommandLine, Refusal> ParseCommandLine(std::string_view text);

// A command without redirection: the name is the leading run of letters and
// digits (so "dir/b" is DIR with "/b"), the rest is its tail.
Command SplitCommand(std::string_view text);

// Words separated by blanks and tabs.
std::vector<Word> SplitWords(std::string_view text);

// IF [NOT] EXIST name command, from IF's tail; nothing when it is not
// of that form.
struct Conditional {
  bool negated = false;
  std::string name;
  Command command;

  bool operator==(const Conditional&) const = default;
};
std::optional<Conditional> ParseConditional(std::string_view tail);

}  // namespace tallycmd
