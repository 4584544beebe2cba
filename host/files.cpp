#include "host/files.h"

#include <signal.h>

#include <atomic>
#include <cstring>

namespace host {

namespace {

// What the run owns, read by a signal handler: a slot is filled while its
// flag is down and only then marked owned.
struct OwnedFile {
  volatile sig_atomic_t owned = 0;
  host::Handle directory;
  char name[64] = {};
  bool knownFile = false;
  host::FileIdentity identity;
};

OwnedFile g_files[2];
volatile sig_atomic_t g_pageKept = 0;
host::FileIdentity g_page;

OwnedFile& SlotOf(RunFile file) { return g_files[file == RunFile::kScratchListing ? 0 : 1]; }

}  // namespace

void OwnRunFile(RunFile file, host::Handle directory, lean::View name,
                const host::FileIdentity* identity) noexcept {
  OwnedFile& slot = SlotOf(file);
  slot.owned = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (name.empty() || name.size() >= sizeof slot.name || !directory.open()) return;
  slot.directory = directory;
  std::memcpy(slot.name, name.data(), name.size());
  slot.name[name.size()] = '\0';
  slot.knownFile = identity != nullptr;
  if (identity) slot.identity = *identity;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.owned = 1;
}

void DisownRunFile(RunFile file) noexcept { SlotOf(file).owned = 0; }

void KeepFile(const host::FileIdentity& page) noexcept {
  g_pageKept = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_page = page;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_pageKept = 1;
}

void RemoveRunFiles() noexcept {
  for (OwnedFile& slot : g_files) {
    if (!slot.owned) continue;
    // Removed before it is given up: a signal that ends the run meanwhile
    // removes it again, or finds it gone.
    RemoveOwnFile(slot.directory, slot.name, slot.knownFile ? &slot.identity : nullptr,
                  g_pageKept ? &g_page : nullptr);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.owned = 0;
  }
}

}  // namespace host
