/*
 * Implements sliders whose track is a strip of colours, one table entry per pixel of length.
 * SetSize sizes the table and has the subclass fill it through FillTable, and Draw paints the
 * entries as lines one pixel thick. The hue slider runs through the colour circle, while the
 * saturation and brightness sliders blend between two end colours with Ramp. Moving the slider
 * leads through PositionChanged to UpdateColour, which for hue turns the position into red, green
 * and blue.
 */
#include "ostrellib/ui/ColorPickers.h"

#include <algorithm>

#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/WidgetEnvironment.h"

namespace ostrellib::ui {
namespace {

uint32_t ChannelOf(int64_t v) { return static_cast<uint32_t>(v); }

} // namespace

// ---- ColorPicker -----------------------------------------------------------------------

void ColorPicker::SetSize(PackedSize size, bool forced) {
  // Must come first: the table length is taken from the width or height as they stand after this
  // call.
  WidgetBase::SetSize(size, forced);
  // Margins wider than the widget leave a negative length: no table then.
  entries = std::max<int32_t>(vertical != 0 ? height : width, 0);
  table.assign(static_cast<size_t>(entries), ColourEntry{});
  if (entries > 0) FillTable();
}

void ColorPicker::PositionChanged() {
  Slider::PositionChanged();
  UpdateColour();
}

// Divides by entries, so it may be called only when that is above 0, which SetSize checks before
// FillTable. Blending 0 to 255 over 100 entries gives 127 at entry 50 and 252 at entry 99; the end
// colour itself is not reached. The product is formed in 64 bits to keep it from overflowing.
ColourEntry ColorPicker::Ramp(int32_t i) const {
  auto channel = [&](int32_t from, int32_t to) {
    return ChannelOf(int64_t{from} + (int64_t{to} - from) * i / entries);
  };
  return {channel(fromRed, toRed), channel(fromGreen, toGreen), channel(fromBlue, toBlue)};
}

void ColorPicker::Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  // The first child's size sets the inset of the strip; when there is no lookup or no such child,
  // both stay 0 and the strip starts at the area's edge.
  int32_t tw = 0;
  int32_t th = 0;
  WidgetLookup* lookup = CurrentWidgetLookup();
  const std::vector<uint32_t> children = WalkChildren();
  if (lookup != nullptr && !children.empty()) {
    if (const WidgetBase* first = lookup->Find(children.front())) {
      tw = first->width;
      th = first->height;
    }
  }
  const bool alongY = vertical != 0;
  const int32_t start = (alongY ? area.top : area.left) + tw / 4;
  const int32_t end = (alongY ? area.bottom : area.right) - tw / 4;
  const int32_t crossStart = (alongY ? area.left : area.top) + th / 4;
  const int32_t crossEnd = (alongY ? area.right : area.bottom) - th / 4;
  // Bounded by the table's real size as well as by entries, so the loop cannot read past the table
  // if the two differ.
  const auto count = static_cast<int32_t>(std::min<size_t>(table.size(), static_cast<size_t>(std::max(entries, 0))));
  for (int32_t p = start, i = 0; p < end && i < count; ++p, ++i) {
    const ColourEntry& e = table[static_cast<size_t>(i)];
    const uint32_t colour = MakeColour(e.red, e.green, e.blue);
    if (alongY) {
      painter.FillRect(crossStart, p, crossEnd, p + 1, colour, 0, 0, clip, true, true, true, true);
    } else {
      painter.FillRect(p, crossStart, p + 1, crossEnd, colour, 0, 0, clip, true, true, true, true);
    }
  }
}

// ---- Hue -------------------------------------------------------------------------------

Hue::Hue() {
  type = kTypeHue;
  count = 360;
}

void Hue::UpdateColour() {
  // Positions outside 0 to 359 count as 0, so 360 comes round to red again.
  const int32_t h = position >= 360 || position < 0 ? 0 : position;
  const int32_t sector = h / 60;
  const int32_t scaled = ((sector + 1) * 60 - h) * 255;
  // Rounds to the nearest value, halves upward. Hue 90 lies in sector 1: scaled is 30 * 255 =
  // 7650, which gives 127 remainder 30, so falling is 128, rising is 127 and the colour is (128,
  // 255, 0).
  const int32_t falling = scaled / 60 + (scaled % 60 >= 30 ? 1 : 0);
  const int32_t rising = 255 - falling;
  switch (sector) {
    case 0: red = 255, green = rising, blue = 0; break;
    case 1: red = falling, green = 255, blue = 0; break;
    case 2: red = 0, green = 255, blue = rising; break;
    case 3: red = 0, green = falling, blue = 255; break;
    case 4: red = rising, green = 0, blue = 255; break;
    default: red = 255, green = 0, blue = falling; break;
  }
}

void Hue::FillTable() {
  const ColourEntry start{255, 0, 0};
  const int32_t seg = entries / 6;
  if (seg == 0) {
    // Too short for the six ramps: the start colour throughout.
    std::fill(table.begin(), table.end(), start);
    return;
  }
  struct Segment {
    uint32_t ColourEntry::*channel;
    bool rising;
  };
  const Segment segments[6] = {{&ColourEntry::green, true}, {&ColourEntry::red, false}, {&ColourEntry::blue, true},
                         {&ColourEntry::green, false}, {&ColourEntry::red, true}, {&ColourEntry::blue, false}};
  // Carried from one segment to the next: each segment changes a single channel, and the other two
  // keep the values they last had.
  ColourEntry current = start;
  size_t i = 0;
  for (const Segment& segment : segments) {
    for (int32_t k = 0; k < seg; ++k) {
      const int32_t v = 255 * k / seg;
      current.*segment.channel = static_cast<uint32_t>(segment.rising ? v : 255 - v);
      table[i++] = current;
    }
  }
  // Six equal segments can leave a rest: 100 entries give segments of 16, so the last 4 entries
  // repeat entry 95. At least six entries are filled by now, so i - 1 is valid.
  for (; i < table.size(); ++i) table[i] = table[i - 1];
}

// ---- Saturation and brightness ---------------------------------------------------------

Saturation::Saturation() {
  type = kTypeSaturation;
  // The strip starts at white; the end colour is not set here.
  fromRed = fromGreen = fromBlue = 255;
}

void Saturation::FillTable() {
  for (int32_t i = 0; i < entries; ++i) {
    const ColourEntry e = Ramp(i);
    // Brightness is a percentage applied after blending: at 50, a channel of 255 becomes 127.
    auto scaled = [&](uint32_t c) { return ChannelOf(int64_t{static_cast<int32_t>(c)} * brightness / 100); };
    table[static_cast<size_t>(i)] = {scaled(e.red), scaled(e.green), scaled(e.blue)};
  }
}

Brightness::Brightness() {
  type = kTypeBrightness;
  // The mirror of saturation: white is the end of the strip instead of its start.
  toRed = toGreen = toBlue = 255;
}

void Brightness::FillTable() {
  for (int32_t i = 0; i < entries; ++i) table[static_cast<size_t>(i)] = Ramp(i);
}

} // namespace ostrellib::ui
