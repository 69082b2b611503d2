#include "platform/wince/StorageCards.h"

#include "platform/wince/DeviceRoot.h"
#include "platform/wince/TextConversion.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace platform::wince {

namespace {

constexpr const char* kControlFile = "/.emulator.ini";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool IsKey(std::string_view key, std::string_view wanted) {
  if (key.size() != wanted.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char w = wanted[i];
    if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
    if (c != w) return false;
  }
  return true;
}

StorageCard ParseCard(std::string_view item) {
  StorageCard card;
  const size_t colon = item.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view number = Trim(item.substr(colon + 1));
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (!number.empty() && error == std::errc() && end == number.data() + number.size()) {
      card.capacity = value;
      item = item.substr(0, colon);
    }
  }
  card.name = Utf8ToUtf16(Trim(item));
  return card;
}

// Bytes held by the files below `folder` (symbolic links not followed).
uint64_t BytesBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  uint64_t total = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
      const uint64_t size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

std::optional<uint64_t> CapacityOf(const std::string& root, const std::string& mapped) {
  const auto cards = ListStorageCards(root);
  if (!cards) return std::nullopt;
  for (const StorageCard& card : *cards) {
    if (!card.capacity) continue;
    const auto cardPath = MapHandheldPath(root, card.name);
    if (cardPath && *cardPath == mapped) return card.capacity;
  }
  return std::nullopt;
}

} // namespace

std::optional<std::vector<StorageCard>> ListStorageCards(const std::string& root) {
  std::ifstream file(root + kControlFile);
  if (!file) return std::nullopt;
  std::optional<std::vector<StorageCard>> cards;
  std::string line;
  while (std::getline(file, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') continue;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || !IsKey(Trim(text.substr(0, equals)), "Cards")) continue;
    cards.emplace();
    std::string_view rest = text.substr(equals + 1);
    while (!rest.empty()) {
      const size_t separator = rest.find_first_of(";,");
      const std::string_view item = Trim(rest.substr(0, separator));
      if (!item.empty()) {
        StorageCard card = ParseCard(item);
        if (!card.name.empty()) cards->push_back(std::move(card));
      }
      if (separator == std::string_view::npos) break;
      rest.remove_prefix(separator + 1);
    }
  }
  return cards;
}

std::optional<std::vector<StorageCard>> ListStorageCards() {
  return ListStorageCards(GetDeviceRoot());
}

bool GetDiskFreeSpace(const std::string& root, std::u16string_view path, uint64_t& freeBytes,
                      uint64_t& totalBytes) {
  const auto mapped = MapHandheldPath(root, path);
  if (!mapped) return false;
  struct stat info {};
  if (::stat(mapped->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (const auto capacity = CapacityOf(root, *mapped)) {
    const uint64_t used = BytesBelow(*mapped);
    totalBytes = *capacity;
    freeBytes = used < *capacity ? *capacity - used : 0;
    return true;
  }
  struct statvfs figures {};
  if (::statvfs(mapped->c_str(), &figures) != 0) return false;
  freeBytes = static_cast<uint64_t>(figures.f_bavail) * figures.f_frsize;
  totalBytes = static_cast<uint64_t>(figures.f_blocks) * figures.f_frsize;
  return true;
}

bool GetDiskFreeSpace(std::u16string_view path, uint64_t& freeBytes, uint64_t& totalBytes) {
  return GetDiskFreeSpace(GetDeviceRoot(), path, freeBytes, totalBytes);
}

} // namespace platform::wince
