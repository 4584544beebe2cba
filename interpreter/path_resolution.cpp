#include "interpreter/path_resolution.h"

#include "support/dos/common/host_failures.h"
#include "support/dos/common/host_paths.h"

namespace tallycmd {

const host::Components* CurrentDirectory::Components(char drive) {
  if (!read_ || drive != drive_) {
    error_ = host::ReadCurrentDirectory(drive, components_);
    drive_ = drive;
    read_ = true;
  }
  return error_.failed() ? nullptr : &components_;
}

host::HostError ResolvePath(View text, CurrentDirectory& currentDirectory, host::LongPath& path) {
  if (!host::IsRelativeLongPath(text)) {
    path = host::ParseLongPath(text, {});
    return {};
  }
  const host::Components* components = currentDirectory.Components(host::WrittenDrive(text));
  if (components == nullptr) return currentDirectory.error();
  path = host::ParseLongPath(text, *components);
  return {};
}

Message ResolvePathOnDrive(View text, CurrentDirectory& currentDirectory, host::LongPath& path) {
  if (const host::HostError error = ResolvePath(text, currentDirectory, path); error.failed()) {
    return MessageOf(host::FailureOf(error), HostOperation::kFinding);
  }
  return path.otherDrive ? Message::kInvalidDrive : Message::kNone;
}

}  // namespace tallycmd
