/*
 * Holds the installed lookup in a function-local static, built on first use, so it exists whenever
 * it is set or read.
 */
#include "platform/ui/DialogTexts.h"

#include <utility>

namespace platform::ui {

namespace {
TextLookup& CurrentLookup() {
  static TextLookup lookup;
  return lookup;
}
} // namespace

void SetTextLookup(TextLookup lookup) { CurrentLookup() = std::move(lookup); }

QString LookUpText(const char* key) {
  const TextLookup& lookup = CurrentLookup();
  if (key == nullptr || !lookup) return QString();
  return lookup(key);
}

} // namespace platform::ui
