// The interpreter's command parser over any command text.
//
// What must hold: a pipe or an input redirection anywhere, or more than one
// output redirection, is refused; otherwise at most one redirection comes
// out, of the kind its operator says, to a target that is a plain name (no
// quote, no ">", no line end, a blank only where the text quoted it); the
// command keeps no ">" and nothing behind the first CR; the parse is pure.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interpreter/command_parser.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Output redirections: each run of ">" is one, and ">>>" is two.
size_t OutputRedirections(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size();) {
    if (text[at] != '>') {
      ++at;
      continue;
    }
    size_t run = at;
    while (run < text.size() && text[run] == '>') ++run;
    count += (run - at + 1) / 2;
    at = run;
  }
  return count;
}

void CheckCommand(const tallycmd::Command& command) {
  for (const lean::View part : {command.name.view(), command.tail.view()}) {
    if (part.find('>') != lean::View::npos) Broken("a '>' left in the command");
    if (part.find('\r') != lean::View::npos) Broken("text behind a CR reached the command");
  }
  for (const auto& word : command.arguments) {
    if (word.text.find('"') != lean::Text::npos) Broken("a quote left in a word");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tallycmd::ParsedLine parsed = tallycmd::ParseCommandLine(text);
  if (!(parsed == tallycmd::ParseCommandLine(text))) Broken("two parses differ");

  const bool pipe = text.find('|') != std::string_view::npos;
  const bool input = text.find('<') != std::string_view::npos;
  const size_t outputs = OutputRedirections(text);
  const std::string_view line = text.substr(0, text.find('\r'));
  const size_t op = line.find('>');

  if (parsed.refused()) {
    if (!pipe && !input && outputs <= 1 && op == std::string_view::npos) {
      Broken("a plain command refused");
    }
    return 0;
  }
  if (pipe) Broken("a pipe passed");
  if (input) Broken("an input redirection passed");
  if (outputs > 1) Broken("two output redirections passed");

  const tallycmd::CommandLine& result = parsed.line;
  CheckCommand(result.command);
  const auto& redirection = result.redirection;
  if (op == std::string_view::npos) {
    if (redirection.kind != tallycmd::RedirectionKind::kNone || !redirection.target.empty()) {
      Broken("a redirection without its operator before the CR");
    }
  } else {
    const bool append = op + 1 < line.size() && line[op + 1] == '>';
    const auto kind =
        append ? tallycmd::RedirectionKind::kAppend : tallycmd::RedirectionKind::kWrite;
    if (redirection.kind != kind) Broken("the wrong kind of redirection");
    const std::string target = redirection.target;
    if (target.empty()) Broken("an empty target");
    if (target.find_first_of(std::string_view("\">\r", 3)) != std::string::npos) {
      Broken("a target with a quote, a '>' or a CR");
    }
    const bool blank = target.find_first_of(" \t") != std::string::npos;
    if (blank && line.substr(op).find('"') == std::string_view::npos) {
      Broken("a blank in a target that was not quoted");
    }
  }

  tallycmd::Conditional conditional;
  if (tallycmd::ParseConditional(text, conditional)) {
    if (conditional.command.name.empty()) Broken("IF without a command");
    if (conditional.name.empty() && text.find('"') == std::string_view::npos) {
      Broken("IF EXIST without a name");
    }
  }
  return 0;
}
