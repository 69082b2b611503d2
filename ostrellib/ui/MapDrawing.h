// What the map drawing's files share: the visibility rule every drawer
// applies to its display entry, the walk over the visible parts of an
// entry's shape, the references a line carries at near layers, the pens of
// the two-colour line classes, and a few small routines of the engine.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ostrellib/geomath/GeoRect.h"
#include "ostrellib/geomath/ShapePart.h"
#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/ui/AesBlok.h"
#include "ostrellib/ui/MapStyle.h"

namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

class A3Dengine;
class WidgetBase;

enum class EntryVisibility { kRemoved, kHidden, kDrawn };

// Rules of PrepareEntry.
inline constexpr uint32_t kEntryHasMarks = 0x1;        // the entry's marks follow its visibility
inline constexpr uint32_t kEntryNearField = 0x2;       // the near-field test of the tilted view applies
inline constexpr uint32_t kEntryKeepsSelection = 0x4;  // marks stay linked while one is the selection

// The visibility rule of a display entry in a frame: an entry whose bounds
// miss the frame's cull rectangle loses its marks and is deleted (kRemoved:
// the pointer is gone); one outside its zoom range, or failing the near-field
// test, has its marks unlinked (kHidden); otherwise its marks are linked
// again and its view shape made for the layer (kDrawn).
EntryVisibility PrepareEntry(A3Dengine& engine, AesBlok* entry, uint32_t rules);

// The shape an entry is drawn with: its view shape, else its element's.
const ShapePart* DrawnShape(const AesBlok& entry);

// Asks the processor ahead for what the walk over the display list reads of
// the entries after `entry`: the one after next, and the drawn shape of the
// next. The entries and their shapes lie scattered over the heap, and on a
// map seen from afar the walk meets thousands a frame, each a wait for
// memory when it is first read. Only entries in the list now are read.
void PrefetchEntriesAfter(const AesBlok& entry);

// Calls draw(part, longitude offset) for every part of the entry's drawn
// shape whose bounds meet the view; the offset is the frame's wrap offset,
// a turn more for a part that meets the view only across longitude 180.
template <typename Draw>
void ForEachVisiblePart(const AesBlok& entry, const GeoRect& view, int32_t wrapOffset, Draw&& draw) {
  for (const ShapePart* part = DrawnShape(entry); part != nullptr; part = part->Next()) {
    int32_t offset = wrapOffset;
    if (part->IntersectsRect(view, &offset)) draw(*part, offset);
    if (part->kind <= 1) break;
  }
}

// The element's references at layers up to the route-styling layer, else
// none (null, count 0).
const uint32_t* ReferencesAt(const A3Dengine& engine, const ARelement& element, uint32_t& count);

// The pen of classes 9 and 14: the second colour (or the main one) without
// outline and, from width 12 up, both colours; the scaled width, 8 below 12.
int32_t SetTwoColourPen(graphic::Painter& painter, const ColourPair& colours, int32_t styleWidth, uint16_t penStyle);

// The entry's visible parts as plain lines of the width.
void DrawPlainLines(A3Dengine& engine, const AesBlok& entry, int32_t width, const GeoRect& view,
                    int32_t longitudeOffset, const ScreenRect& clip);

// ---- Small routines of the engine ----

// A screen (widget type 11) whose flag bit 1 is clear.
bool IsPlainScreen(const WidgetBase& widget);

// A looked-up value with its present-word: the value when present, else null.
template <typename T>
struct LookupHolder {
  uint32_t present = 0;
  T* value = nullptr;
  T* Get() const { return present != 0 ? value : nullptr; }
};

// A record that owns a list; ReleaseRecords frees every record's list, then
// the records.
struct ListRecord {
  uint32_t key = 0;
  std::vector<uint32_t> list;
};
void ReleaseRecords(std::vector<ListRecord>& records);

}  // namespace ostrellib::ui
