#include "dos/names.h"
#include "interpreter/command_table.h"

namespace tallycmd {
namespace {

constexpr View kEchoIsOn = "ECHO is on";

}  // namespace

void RunEcho(const Command& command, const Redirection&, Session& session) {
  View text = command.tail;
  const bool dotted = !text.empty() && text.front() == '.';
  if (!text.empty() && (dotted || text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // After a dot the text is printed as it stands, so "ECHO.ON" writes ON and "ECHO." an empty
  // line.
  if (!dotted) {
    View word = text;
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    if (word.empty()) {
      session.out().Line(kEchoIsOn);
      return;
    }
    if (host::EqualFolded(word, "ON") || host::EqualFolded(word, "OFF")) return;
  }
  session.out().Line(text);
}

void RunRem(const Command&, const Redirection&, Session&) {}

}  // namespace tallycmd
