/*
 * Turns typed names into components counted from the root, and host paths back into DOS text.
 * ResolvePath reads the working directory only for relative text, then lets ParsePath fill the
 * InterpreterPath. In the other direction DosFormOf cuts a host path at its slashes and passes
 * each component through DosSafeName.
 */
#include "interpreter/dos_paths.h"

namespace tallycmd {
namespace {

// Besides what the name rules refuse: the wildcards, the separators, and
// DEL, which shows as nothing on a screen.
bool IsForbiddenInDosName(unsigned char c) {
  return dos::IsForbiddenInName(c) || c == 0x7F || c == '*' || c == '?' || c == '\\' || c == '/';
}

// The same rule for every byte, made once: a listing looks up each byte of
// every name it writes.
class ForbiddenBytes {
 public:
  ForbiddenBytes() {
    for (unsigned c = 0; c < 256; ++c)
      forbidden_[c] = IsForbiddenInDosName(static_cast<unsigned char>(c));
  }
  // Where plain char is signed, a byte above 0x7F would be a negative index without the cast.
  bool operator()(char c) const { return forbidden_[static_cast<unsigned char>(c)]; }

 private:
  bool forbidden_[256];
};

}  // namespace

bool IsRelativePath(View text) { return dos::IsRelativeLongPath(text); }

InterpreterPath ParsePath(View text, const dos::Components& workingDirectory) {
  dos::LongPath parsed = dos::ParseLongPath(text, workingDirectory);
  InterpreterPath path;
  path.components = lean::Move(parsed.components);
  path.endsWithSeparator = parsed.endsWithSeparator;
  path.aboveRoot = parsed.aboveRoot;
  path.otherDrive = parsed.otherDrive;
  path.known = parsed.fromWorkingDirectory;
  return path;
}

const dos::Components* WorkingDirectory::Components() {
  if (!read_) {
    error_ = dos::ReadWorkingDirectory(components_);
    // Set after a failure too, so the host is asked once and later calls give the same error.
    read_ = true;
  }
  return error_ == 0 ? &components_ : nullptr;
}

int ResolvePath(View text, WorkingDirectory& workingDirectory, InterpreterPath& path) {
  if (!IsRelativePath(text)) {
    // Absolute text resolves even when the working directory cannot be read.
    path = ParsePath(text, {});
    return 0;
  }
  const dos::Components* components = workingDirectory.Components();
  if (components == nullptr) return workingDirectory.error();
  path = ParsePath(text, *components);
  return 0;
}

Text DosSafeName(View name) {
  Text safe;
  MakeDosSafeName(name, safe);
  return safe;
}

void MakeDosSafeName(View name, Text& safe) {
  static const ForbiddenBytes forbidden;
  // The old contents go before the name is copied, so `name` must not be a view into `safe`.
  safe.clear();
  safe.append(name);
  for (char& c : safe) {
    if (forbidden(c)) c = '_';
  }
}

Text DosFormOf(View hostPath) {
  Text form("C:");
  size_t start = 0;
  while (start < hostPath.size()) {
    size_t end = hostPath.find('/', start);
    if (end == View::npos) end = hostPath.size();
    // Leading, doubled and closing slashes give empty pieces, which are skipped: "/srv//files/"
    // has two components.
    if (end > start) {
      form += '\\';
      form += DosSafeName(hostPath.substr(start, end - start));
    }
    start = end + 1;
  }
  // The root has no components, so the form is still "C:" and needs its backslash.
  if (form.size() == 2) form += '\\';
  return form;
}

}  // namespace tallycmd
