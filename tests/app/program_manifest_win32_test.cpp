// Both programs carry the manifest Windows reads when it starts them:
// resource 1 of type RT_MANIFEST, long-path aware, asking for no elevation.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host/win32.h"
#include "tests/tools/windows_tools_win32.h"

namespace {

// The program's manifest as it stands in the file, or nothing.
std::string ManifestOf(const std::string& program) {
  const HMODULE module = LoadLibraryExW(host::WideFromUtf8(program).c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string manifest;
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (loaded) {
    manifest.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return manifest;
}

TEST(ProgramManifest, BothProgramsAreLongPathAwareAndAskForNoElevation) {
  for (const char* name : {"tallyup.exe", "tallycmd.exe"}) {
    const std::string manifest = ManifestOf(windows_tools::BuiltProgram(name));
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
        << name << ": " << manifest;
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << name;
  }
}

}  // namespace
