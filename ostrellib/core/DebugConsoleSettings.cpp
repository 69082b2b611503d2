/*
 * Keeps the list of declared console channels and a single settings record read from the ini.
 * Channels link themselves in on construction and out on destruction; Instance reads the record
 * once and, in the same pass, hands columns to the channels that exist at that moment. A channel
 * declared after that read keeps column -1 until the settings are read again.
 */
#include "ostrellib/core/DebugConsoleSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ostrellib/core/Aini.h"
#include "ostrellib/core/ConfigFile.h"

namespace {

constexpr const char* kSection = "Console";
constexpr size_t kMaxChannelName = 49;

// A function-local static, so that channels constructed during static initialisation in other
// source files find the head ready.
DebugConsoleChannel*& ChannelHead() {
  static DebugConsoleChannel* head = nullptr;
  return head;
}

struct SettingsHolder {
  std::mutex lock;
  std::unique_ptr<DebugConsoleSettings> settings;
};

SettingsHolder& Holder() {
  static SettingsHolder holder;
  return holder;
}

// The value of a key that counts as set: present and not starting with ';'.
const AiniEntry* UsableEntry(Aini& ini, const char* key) {
  const AiniEntry* entry = ini.FindEntry(kSection, key);
  if (entry == nullptr || (entry->value != nullptr && entry->value[0] == ';')) {
    return nullptr;
  }
  return entry;
}

int32_t ReadNumber(Aini& ini, const char* key, int32_t defaultValue) {
  const AiniEntry* entry = ini.FindEntry(kSection, key);
  if (entry == nullptr) {
    ini.SetInt(kSection, key, defaultValue);
    return defaultValue;
  }
  // Only a missing key yields the default: "70px" reads as 70, while a null value or text without
  // a leading number reads as 0.
  return entry->value != nullptr ? static_cast<int32_t>(std::strtol(entry->value, nullptr, 10)) : 0;
}

} // namespace

// Stores the pointer only, so the name's text must outlive the channel.
DebugConsoleChannel::DebugConsoleChannel(const char* channelName) : name(channelName) {
  next = ChannelHead();
  ChannelHead() = this;
}

DebugConsoleChannel::~DebugConsoleChannel() {
  // Walking the links instead of the channels lets the head be unlinked like any other element.
  for (DebugConsoleChannel** link = &ChannelHead(); *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
}

DebugConsoleChannel* FirstDebugConsoleChannel() { return ChannelHead(); }

DebugConsoleSettings* DebugConsoleSettings::Instance() {
  SettingsHolder& holder = Holder();
  std::lock_guard<std::mutex> guard(holder.lock);
  if (!holder.settings) {
    auto settings = std::make_unique<DebugConsoleSettings>();
    // Runs under a lock that is not recursive, so Read must not call Instance.
    settings->Read(*GetConfigIni());
    holder.settings = std::move(settings);
  }
  return holder.settings.get();
}

void DebugConsoleSettings::ResetForTesting() {
  SettingsHolder& holder = Holder();
  std::lock_guard<std::mutex> guard(holder.lock);
  holder.settings.reset();
}

void DebugConsoleSettings::Read(Aini& ini) {
  *this = DebugConsoleSettings();

  if (const AiniEntry* entry = UsableEntry(ini, "Enabled")) {
    // Only the exact lower-case "true" enables the console.
    enabled = entry->value != nullptr && std::strcmp(entry->value, "true") == 0;
  } else {
    ini.SetString(kSection, "Enabled", "false");
  }
  columns = static_cast<uint8_t>(ReadNumber(ini, "NumberOfColumns", 3));
  rows = static_cast<uint8_t>(ReadNumber(ini, "NumberOfRows", 3));
  offsetX = ReadNumber(ini, "OffsetX", 0);
  offsetY = ReadNumber(ini, "OffsetY", 0);
  width = ReadNumber(ini, "Width", 300);
  height = ReadNumber(ini, "Height", 70);

  std::string modules = "Module1";
  if (const AiniEntry* entry = UsableEntry(ini, "Modules")) {
    modules = entry->value != nullptr ? entry->value : "";
  } else {
    ini.SetString(kSection, "Modules", "Module1");
  }

  // Clears earlier assignments, so that a channel no longer listed is hidden.
  for (DebugConsoleChannel* channel = ChannelHead(); channel != nullptr; channel = channel->next) {
    channel->column = -1;
  }
  int column = 0;
  size_t start = 0;
  while (start < modules.size() && column < columns) {
    size_t end = modules.find(';', start);
    if (end == std::string::npos) {
      end = modules.size();
    }
    // A name without a matching channel takes no column: with three columns and only A and B
    // declared, "A;X;B" gives A column 0 and B column 1.
    const std::string name = modules.substr(start, std::min(end - start, kMaxChannelName));
    for (DebugConsoleChannel* channel = ChannelHead(); channel != nullptr; channel = channel->next) {
      if (name == channel->name) {
        channel->column = column++;
        break;
      }
    }
    start = end + 1;
  }
}
