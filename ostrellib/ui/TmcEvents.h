// Traffic Message Channel events: the English text of an event code and the
// icon key of an event's update class. The event table holds the rows known
// here and is searched by its own length, so it can be completed later.
#pragma once

#include <cstdint>

namespace ostrellib::ui {

struct TmcEvent {
  int32_t code;
  const char* text;
};

// The event rows, sorted by code, and their number.
const TmcEvent* TmcEventTable();
uint32_t TmcEventCount();

// The event's text; "" for an unknown code.
const char* TmcEventText(int32_t code);

// The update class (1..44) of an event code; 0 for a code without an event
// and for every code outside 0..2,047 (a negative code included).
uint32_t TmcUpdateClass(int32_t code);

// The icon key (icon group << 16) | index of an event's update class.
uint32_t TmcIconKey(uint32_t updateClass);

}  // namespace ostrellib::ui
