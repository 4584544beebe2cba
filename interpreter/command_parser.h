#pragma once

// Turns a command line into a value before anything is opened or run. Pure:
// no file, no environment, no output.

#include <stddef.h>

#include "interpreter/messages.h"
#include "interpreter/texts.h"

namespace tallycmd {

enum class RedirectionKind { kNone, kWrite, kAppend };

struct Redirection {
  RedirectionKind kind = RedirectionKind::kNone;
  Text target;  // quotes removed

  bool operator==(const Redirection&) const = default;
};

// One blank-separated word; double quotes group blanks and are removed.
struct Word {
  Text text;
  bool quoted = false;  // held a double quote: never a switch
  size_t end = 0;       // offset just past the word in the text it came from

  bool operator==(const Word&) const = default;
};

struct Command {
  Text name;             // as typed; looked up with case folded
  Text tail;             // the raw text after the name (ECHO prints it)
  List<Word> arguments;  // the tail's words

  bool operator==(const Command&) const = default;
};

struct CommandLine {
  Command command;
  Redirection redirection;

  bool operator==(const CommandLine&) const = default;
};

// A command line, or the message of its refusal as a whole.
struct ParsedLine {
  CommandLine line;
  Message refusal = Message::kNone;

  bool refused() const { return refusal != Message::kNone; }
  bool operator==(const ParsedLine&) const = default;
};

// The command ends at its first CR, as a DOS command tail does. The checks
// for pipes, input redirection and a second output cover the whole text,
// so that nothing hidden behind a CR can slip a redirection in front of it.
ParsedLine ParseCommandLine(View text);

// A command without redirection: the name is the leading run of letters and
// digits (so "dir/b" is DIR with "/b"), the rest is its tail.
Command SplitCommand(View text);

// Words separated by blanks and tabs.
List<Word> SplitWords(View text);

// IF [NOT] EXIST name command, from IF's tail.
struct Conditional {
  bool negated = false;
  Text name;
  Command command;

  bool operator==(const Conditional&) const = default;
};
// False, with `conditional` left as it was, when the tail is not of that
// form.
bool ParseConditional(View tail, Conditional& conditional);

}  // namespace tallycmd
