/*
 * Keeps the target choice for the whole process: an atomic flag and a root string.
 */
#include "tools/lumavika_wizard/device/TargetSelection.h"

std::atomic<bool> TargetIsDevice{false};

namespace {

Astring& StorageRoot() {
  static Astring root;
  return root;
}

} // namespace

const Astring& SelectedStorageRoot() { return StorageRoot(); }

void SetSelectedStorageRoot(const Astring& root) { StorageRoot() = root; }
