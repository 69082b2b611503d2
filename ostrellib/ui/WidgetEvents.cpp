// The event table of a widget: eventCount action ids, eventCount event codes,
// eventCount argument starts (counted from the data area), then the data area
// with every binding's argument words.
#include <algorithm>
#include <cstring>
#include <string>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {
namespace {

// The code is the name's position plus one, so "MOUSEUP" gives 2. The match is exact, including
// case, and an unknown name gives 0.
uint32_t EventCodeOfName(const std::string& name) {
  static const char* const kNames[] = {"MOUSEDOWN", "MOUSEUP", "DLGINIT", "DLGDEINIT"};
  for (uint32_t i = 0; i < 4; ++i) {
    if (name == kNames[i]) return i + 1;
  }
  return 0;
}

uint32_t CrcOf(const std::string& piece) {
  return Crc32OfString(piece.c_str());
}

// Characters (not bytes) before a byte position of UTF-8 text.
size_t CharactersBefore(const std::string& text, size_t bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes && i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

} // namespace

void WidgetBase::TakeEventTable(uint32_t count, uint32_t length, std::unique_ptr<uint32_t[]> words) {
  eventTable_ = std::move(words);
  eventCount = count;
  eventTableLength = eventTableCapacity = length;
}

bool WidgetBase::BindingArguments(uint32_t index, uint32_t* start, uint32_t* count) const {
  *start = *count = 0;
  // The product is taken in 64 bits so that a huge count cannot wrap and pass the test.
  if (index >= eventCount || uint64_t{eventCount} * 3 > eventTableLength) return false;
  const uint32_t data = 3 * eventCount;
  const uint32_t dataLength = eventTableLength - data;
  // Starts past the table are held at its end, and a binding never reaches
  // past the next one's start or the table's end.
  const uint32_t first = std::min(eventTable_[2 * eventCount + index], dataLength);
  // With two bindings, a table of 9 words and starts 0 and 2, the data area begins at word 6 and
  // holds 3 words. Binding 0 then gets words 6 and 7, and binding 1 gets word 8.
  const uint32_t end = index + 1 < eventCount ? std::min(eventTable_[2 * eventCount + index + 1], dataLength) : dataLength;
  *start = data + first;
  *count = end > first ? end - first : 0;
  return true;
}

void WidgetBase::AddEvent(uint32_t actionId, uint32_t eventCode, uint32_t argumentCount) {
  const uint32_t n = eventCount;
  const uint64_t needed64 = uint64_t{eventTableLength} + argumentCount + 3;
  if (needed64 > 0x3FFFFFFF) return;  // no table of that size is ever asked for honestly
  const uint32_t needed = static_cast<uint32_t>(needed64);
  // Growing by at least ten words spares a reallocation for each small binding: an empty table
  // given a binding with two arguments needs 5 words and gets 10.
  if (needed > eventTableCapacity || !eventTable_) {
    const uint32_t capacity = std::max(eventTableCapacity + 10, needed);
    auto grown = std::make_unique<uint32_t[]>(capacity);
    if (eventTable_) std::copy(eventTable_.get(), eventTable_.get() + eventTableLength, grown.get());
    eventTable_ = std::move(grown);
    eventTableCapacity = capacity;
  }
  uint32_t* t = eventTable_.get();
  if (n > 0) {
    const uint32_t oldDataLength = eventTableLength - 3 * n;
    // Data up by three words, starts up by two, codes up by one (from the top).
    std::copy_backward(t + 3 * n, t + eventTableLength, t + eventTableLength + 3);
    // The highest block moves first, so each lower one lands in space already vacated. Adding
    // action B, code D and one argument to the table A, C, 0, d gives A, B, C, D, 0, 1, d, 0.
    std::copy_backward(t + 2 * n, t + 3 * n, t + 3 * n + 2);
    std::copy_backward(t + n, t + 2 * n, t + 2 * n + 1);
    t[n] = actionId;
    t[2 * n + 1] = eventCode;
    // The new arguments follow all the old data. Starts count from the data area, so the existing
    // ones stay valid when that area moves.
    t[3 * n + 2] = oldDataLength;
  } else {
    t[0] = actionId;
    t[1] = eventCode;
    t[2] = 0;
  }
  // The new argument words read as zero until the caller fills them in.
  std::fill(t + eventTableLength + 3, t + eventTableLength + 3 + argumentCount, 0u);
  ++eventCount;
  propertyMask |= 0x4;
  eventTableLength += argumentCount + 3;
  if (actionId == 0) localisedMask |= 0x0080;
}

// Rebuilds the target's table through AddEvent, in source order. Bindings with an action id keep
// their code and arguments; those with id 0 are replaced by what their handler text says, and are
// dropped when they have no argument or no text.
void WidgetBase::ResolveEventTexts(WidgetBase& target, const WidgetBase& source, const HandlerTexts& texts) {
  // Read the source first: it may be the target itself.
  struct Binding {
    uint32_t action, code;
    std::vector<uint32_t> arguments;
  };
  std::vector<Binding> bindings;
  for (uint32_t i = 0; i < source.eventCount; ++i) {
    uint32_t start = 0, count = 0;
    if (!source.BindingArguments(i, &start, &count)) break;
    const uint32_t* t = source.eventTable_.get();
    bindings.push_back({t[i], t[source.eventCount + i], std::vector<uint32_t>(t + start, t + start + count)});
  }
  target.eventTable_.reset();
  target.eventCount = target.eventTableLength = target.eventTableCapacity = 0;

  for (const Binding& binding : bindings) {
    if (binding.action != 0) {
      target.AddEvent(binding.action, binding.code, static_cast<uint32_t>(binding.arguments.size()));
      uint32_t start = 0, count = 0;
      target.BindingArguments(target.eventCount - 1, &start, &count);
      std::copy(binding.arguments.begin(), binding.arguments.end(), target.eventTable_.get() + start);
      continue;
    }
    if (binding.arguments.empty()) continue;
    const auto found = std::find(texts.ids.begin(), texts.ids.end(), binding.arguments[0]);
    // The first match wins when an id is repeated, and an id beyond the end of the texts counts as
    // not found.
    if (found == texts.ids.end() || static_cast<size_t>(found - texts.ids.begin()) >= texts.texts.size()) continue;
    std::string text = texts.texts[found - texts.ids.begin()].c_str();

    uint32_t code = 0;
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    // For "[MOUSEUP]Open;first;second" the code is 2 and "Open;first;second" remains. Anything
    // before the bracket is removed too; without a bracket pair the code stays 0 and the whole
    // text is kept.
    if (open != std::string::npos && close != std::string::npos && close > open) {
      code = EventCodeOfName(text.substr(open + 1, close - open - 1));
      text.erase(0, close + 1);
    }
    const uint32_t argumentCount = static_cast<uint32_t>(std::count(text.begin(), text.end(), ';'));
    std::vector<std::string> pieces;
    std::string rest = text;
    for (;;) {
      const size_t semicolon = rest.find(';');
      // A semicolon with fewer than two characters before it does not split: the rest becomes the
      // last piece, semicolons included. There can thus be fewer pieces than argumentCount allows
      // for, and the surplus words keep AddEvent's zeros.
      if (semicolon == std::string::npos || CharactersBefore(rest, semicolon) < 2) {
        pieces.push_back(rest);
        break;
      }
      pieces.push_back(rest.substr(0, semicolon));
      rest.erase(0, semicolon + 1);
    }
    target.AddEvent(CrcOf(pieces[0]), code, argumentCount);
    uint32_t start = 0, count = 0;
    target.BindingArguments(target.eventCount - 1, &start, &count);
    // Piece 0 became the action id, so piece p fills argument word p - 1.
    for (size_t p = 1; p < pieces.size() && p - 1 < count; ++p) {
      target.eventTable_[start + p - 1] = CrcOf(pieces[p]);
    }
  }
}

} // namespace ostrellib::ui
