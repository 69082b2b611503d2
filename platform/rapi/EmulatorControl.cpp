/*
 * Turns the text of the handheld's control file into an EmulatorControl, starting from the
 * struct's defaults and overwriting just the fields whose lines parse. ReadEmulatorControl loads
 * the file and passes it to ParseEmulatorControl, which walks it line by line, tracks the current
 * section and hands values to the flag, count or card helpers. The helpers signal bad input
 * through their return value; the line loop alone words the warnings, so one bad line does not
 * stop the rest.
 */
#include "platform/rapi/EmulatorControl.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace platform::rapi {
namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// Reads a decimal number with an optional suffix: "64M" gives 64 and shift 20, so 64 << 20 =
// 67108864. A sign, a fraction such as "1.5M", a number beyond 64 bits or empty text gives
// nullopt.
std::optional<uint64_t> ParseCount(std::string_view text) {
  text = Trim(text);
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr == text.data()) {
    return std::nullopt;
  }
  const std::string suffix = Lower(Trim(std::string_view(ptr, static_cast<size_t>(end - ptr))));
  int shift = 0;
  if (suffix == "k") {
    shift = 10;
  } else if (suffix == "m") {
    shift = 20;
  } else if (suffix == "g") {
    shift = 30;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  // Checked before shifting, as the shift would silently drop high bits: 17179869183G is the
  // largest count with that suffix that passes.
  if (shift != 0 && value > (UINT64_MAX >> shift)) {
    return std::nullopt;
  }
  return value << shift;
}

std::optional<bool> ParseFlag(std::string_view text) {
  const std::string v = Lower(Trim(text));
  if (v == "1" || v == "true" || v == "yes") {
    return true;
  }
  if (v == "0" || v == "false" || v == "no") {
    return false;
  }
  return std::nullopt;
}

bool ParseCards(std::string_view text, std::vector<StorageCard>& cards) {
  std::vector<StorageCard> parsed;
  size_t start = 0;
  // The last entry may have no separator after it, so comma is set to the text's end and start
  // then moves one past it, which ends the loop. Empty entries, as from a trailing comma, are
  // skipped.
  while (start <= text.size()) {
    size_t comma = text.find_first_of(",;", start);
    if (comma == std::string_view::npos) {
      comma = text.size();
    }
    const std::string_view entry = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (entry.empty()) {
      continue;
    }
    StorageCard card;
    const size_t colon = entry.find(':');
    card.name = std::string(Trim(entry.substr(0, colon)));
    // A colon promises a capacity, so "Card:" or "Card:x" rejects the list, while plain "Card"
    // leaves the capacity unset.
    if (colon != std::string_view::npos) {
      card.capacity = ParseCount(entry.substr(colon + 1));
      if (!card.capacity) {
        return false;
      }
    }
    // The name must be a single folder directly below the root, so separators and the dot names
    // are refused.
    if (card.name.empty() || card.name.find_first_of("\\/") != std::string::npos || card.name == "." ||
        card.name == "..") {
      return false;
    }
    parsed.push_back(std::move(card));
  }
  // Replaced only once the entire list has parsed: a bad list leaves the earlier cards as they
  // were, and a later good Cards line replaces them.
  cards = std::move(parsed);
  return true;
}

} // namespace

EmulatorControl ParseEmulatorControl(std::string_view text, std::vector<std::string>& warnings) {
  EmulatorControl control;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  bool inOurSection = true;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string_view l = Trim(line);
    if (l.empty() || l.front() == ';' || l.front() == '#') {
      continue;
    }
    const auto bad = [&](std::string_view what) {
      warnings.push_back(std::string(kControlFileName) + " line " + std::to_string(lineNo) + ": " +
                         std::string(what) + ": " + std::string(l));
    };
    if (l.front() == '[') {
      if (l.back() != ']') {
        bad("malformed section");
        // Keys below a broken header are skipped without a warning of their own until a header
        // naming emulator follows.
        inOurSection = false;
        continue;
      }
      inOurSection = Lower(Trim(l.substr(1, l.size() - 2))) == "emulator";
      continue;
    }
    if (!inOurSection) {
      continue;
    }
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) {
      bad("not a key=value line");
      continue;
    }
    const std::string key = Lower(Trim(l.substr(0, eq)));
    const std::string_view value = Trim(l.substr(eq + 1));
    if (key == "attached") {
      if (auto v = ParseFlag(value)) {
        control.attached = *v;
      } else {
        bad("Attached must be 1 or 0");
      }
    } else if (key == "initdelayms") {
      auto v = ParseCount(value);
      // Checked before the cast to 32 bits, which would wrap. ParseCount also takes suffixes here,
      // so "2k" means 2048 ms.
      if (v && *v <= UINT32_MAX) {
        control.initDelayMs = static_cast<uint32_t>(*v);
      } else {
        bad("InitDelayMs must be a number of milliseconds");
      }
    } else if (key == "capacity") {
      if (auto v = ParseCount(value)) {
        control.capacity = *v;
      } else {
        bad("Capacity must be a byte count");
      }
    } else if (key == "cards") {
      // Set before parsing, so it also holds when the list is empty or rejected.
      control.cardsListed = true;
      if (!ParseCards(value, control.cards)) {
        bad("Cards must be folder names with optional :capacity, separated by ',' or ';'");
      }
    } else if (key == "disconnectafterbytes") {
      if (auto v = ParseCount(value)) {
        control.disconnectAfterBytes = *v;
      } else {
        bad("DisconnectAfterBytes must be a byte count");
      }
    } else if (key == "writedelayms") {
      auto v = ParseCount(value);
      if (v && *v <= UINT32_MAX) {
        control.writeDelayMs = static_cast<uint32_t>(*v);
      } else {
        bad("WriteDelayMs must be a number of milliseconds");
      }
    } else if (key == "failopen") {
      if (value.empty()) {
        bad("FailOpen needs a path");
      } else {
        control.failOpen.emplace_back(value);
      }
    } else if (key == "faildelete") {
      if (value.empty()) {
        bad("FailDelete needs a path");
      } else {
        control.failDelete.emplace_back(value);
      }
    } else {
      bad("unknown key");
    }
  }
  return control;
}

EmulatorControl ReadEmulatorControl(const std::filesystem::path& deviceRoot, std::vector<std::string>& warnings) {
  std::ifstream in(deviceRoot / std::string(kControlFileName), std::ios::binary);
  if (!in) {
    return EmulatorControl{};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseEmulatorControl(text.str(), warnings);
}

} // namespace platform::rapi
