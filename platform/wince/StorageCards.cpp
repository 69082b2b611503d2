/*
 * Answers the handheld programs' questions about storage from the emulator's control file and the
 * host's folders. Both queries read the control file afresh on each call, so a change to it shows
 * in the next answer and no state is kept here. The overloads without a root take it from
 * GetDeviceRoot and pass it on.
 */
#include "platform/wince/StorageCards.h"

#include <sys/stat.h>

#include "platform/rapi/DevicePath.h"
#include "platform/rapi/EmulatorControl.h"
#include "platform/rapi/StorageSpace.h"
#include "platform/wince/DeviceRoot.h"
#include "platform/wince/TextConversion.h"

namespace platform::wince {

// The control file is the emulated handheld's own: the same parser and the
// same space rules as the Remote API side, so that the storages the agent
// reports are the ones the wizard's copies fill up.

std::optional<std::vector<StorageCard>> ListStorageCards(const std::string& root) {
  std::vector<std::string> warnings;
  const platform::rapi::EmulatorControl control = platform::rapi::ReadEmulatorControl(root, warnings);
  // A missing list and an empty one are different answers: without a list the caller gets nullopt,
  // with "Cards=" an empty vector.
  if (!control.cardsListed) {
    return std::nullopt;
  }
  std::vector<StorageCard> cards;
  // The parser has a StorageCard type of its own with the name in UTF-8, so each entry is
  // converted; a card without a capacity keeps its empty optional.
  for (const platform::rapi::StorageCard& card : control.cards) {
    cards.push_back({Utf8ToUtf16(card.name), card.capacity});
  }
  return cards;
}

std::optional<std::vector<StorageCard>> ListStorageCards() {
  return ListStorageCards(GetDeviceRoot());
}

bool GetDiskFreeSpace(const std::string& root, std::u16string_view path, uint64_t& freeBytes,
                      uint64_t& totalBytes) {
  // This first mapping only decides whether the path is acceptable, for example that it does not
  // climb out with "..". Its result is not used further, because the storage lookup below needs
  // the path components that MapDevicePath yields.
  if (!MapHandheldPath(root, path)) {
    return false;
  }
  platform::rapi::MappedPath mapped;
  if (platform::rapi::MapDevicePath(root, path, false, mapped) != 0 || !mapped.Exists()) {
    return false;
  }
  struct stat info {};
  if (::stat(mapped.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  std::vector<std::string> warnings;
  const platform::rapi::EmulatorControl control = platform::rapi::ReadEmulatorControl(root, warnings);
  // The components pick the storage whose figures count, so a folder deep inside a card is
  // answered with that card's figures.
  const int storage = platform::rapi::StorageOf(control, mapped.components);
  const auto space = platform::rapi::GetStorageSpace(root, control, storage);
  if (!space) {
    return false;
  }
  // The outputs are written only here, so after a false return the caller's variables still hold
  // their old values.
  freeBytes = space->freeBytes;
  totalBytes = space->totalBytes;
  return true;
}

bool GetDiskFreeSpace(std::u16string_view path, uint64_t& freeBytes, uint64_t& totalBytes) {
  return GetDiskFreeSpace(GetDeviceRoot(), path, freeBytes, totalBytes);
}

} // namespace platform::wince
