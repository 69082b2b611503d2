// One map frame: raster overlays, the display list from the bottom class
// up, the guidance line, arrows and highlights, the position arrow and the
// sky, extruded buildings, the favourites' marks and the labels. The walk
// of the display list also keeps it current: an entry that left the view
// is deleted with its marks, an entry outside its zoom range has its marks
// unlinked until it comes back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ostrellib/graphic/GraphicGlobals.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/A3Dengine.h"
#include "ostrellib/ui/DisplayList.h"
#include "ostrellib/ui/MapDrawing.h"
#include "ostrellib/ui/MapPens.h"
#include "ostrellib/ui/MapScale.h"
#include "ostrellib/ui/MarkLayer.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetTypes.h"

namespace ostrellib::ui {
namespace {

// An entry leaves the display list when its bounds miss the view's rectangle taken with this
// margin, so one that lies just off screen stays for the next frames.
constexpr uint32_t kCullMarginPercent = 40;
constexpr uint16_t kBuildingFlag = 0x80;  // element flag: the size value is a height

// The zoom range of an element: minimum in bits 8-11 of its kind word,
// maximum in bits 12-15; a class-1 area whose maximum is 15 stays at every
// farther layer.
bool InZoomRange(const ARelement& element, int32_t layer) {
  // Both ends of the range are inclusive. A kind word with 0xC3 in bits 8-15 gives a minimum of 3
  // and a maximum of 12, so the element shows at layers 3 to 12.
  const int32_t minimum = int32_t((element.kind >> 8) & 0x0F);
  const int32_t maximum = int32_t((element.kind >> 12) & 0x0F);
  if (layer < minimum) return false;
  return layer <= maximum || (element.Class() == 1 && maximum == 15);
}

// Compares by address, so it answers for the very mark that is selected and not for an equal one.
// No selection gives false.
bool HoldsSelectedMark(const AesBlok& entry, const AmsBlok* selected) {
  if (selected == nullptr) return false;
  for (int32_t k = 0; k < entry.MarkCount(); ++k) {
    if (entry.Mark(k) == selected) return true;
  }
  return false;
}

// A building's extrusion height as the frame stored it, in the two spare
// bytes after the element's attribute bytes (0 when it has none).
uint16_t StoredHeight(const ARelement& element) {
  // The height lies low byte first: the bytes 0x2C 0x01 read as 0x012C, or 300. The position moves
  // with the attribute length, and a block too short for it reads as 0.
  const size_t at = ARelement::kExtraBlockOverhead - 2 + element.attributeLength;
  if (element.extra.size() < at + 2) return 0;
  return uint16_t(element.extra[at] | (element.extra[at + 1] << 8));
}

// Must use the same position and byte order as StoredHeight. A block without room is left alone,
// so its height goes on reading as 0.
void StoreHeight(ARelement& element, uint16_t height) {
  const size_t at = ARelement::kExtraBlockOverhead - 2 + element.attributeLength;
  if (element.extra.size() < at + 2) return;
  element.extra[at] = uint8_t(height);
  element.extra[at + 1] = uint8_t(height >> 8);
}

// The element's size value: the building's height in its extra block.
uint32_t SizeValue(const ARelement& element) {
  // The value takes bytes 8 to 11, hence the minimum of 12. It is copied because nothing promises
  // that the bytes are aligned for a 32-bit read.
  if (element.extra.size() < 12) return 0;
  uint32_t value = 0;
  std::memcpy(&value, element.extra.data() + 8, sizeof value);
  return value;
}

}  // namespace

// ---- Shared by the drawers ----------------------------------------------------------------

const ShapePart* DrawnShape(const AesBlok& entry) {
  // The shape made for the current view goes before the element's own. The result can be null,
  // which PrefetchEntriesAfter checks for.
  const ShapePart* view = entry.ViewShape();
  return view != nullptr ? view : entry.element.Shape();
}

namespace {

// The cache lines of `size` bytes from `start`.
void PrefetchLines(const void* start, size_t size) {
  constexpr uintptr_t kLine = 64;
  // Rounded down to a line boundary, so that a range starting inside a line also gets its first
  // line. For a start of 0x1050 and 128 bytes the lines are 0x1040, 0x1080 and 0x10C0: three, not
  // two.
  const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(kLine - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(start) + size;
  for (uintptr_t line = first; line < end; line += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

}  // namespace

// Runs two steps ahead of the walk: the next entry's points are fetched now, and the record of the
// entry after it, whose own points follow one step later. It has to be called while the entry is
// still linked, before a drawer can remove it.
void PrefetchEntriesAfter(const AesBlok& entry) {
  const AesBlok* next = DisplayList::NextEntry(&entry);
  if (next == nullptr) return;
  // A part's header and its first points: all of a far road's.
  if (const ShapePart* shape = DrawnShape(*next)) PrefetchLines(shape, 2 * 64);
  if (const AesBlok* after = DisplayList::NextEntry(next)) PrefetchLines(after, sizeof(AesBlok));
}

// The gate the drawers pass before they paint. Rules say whether the entry's marks follow its
// state, whether it must also be near enough, and whether a selected mark keeps it from losing its
// marks. After kRemoved the entry must not be touched again, so callers fetch its successor first.
EntryVisibility PrepareEntry(A3Dengine& engine, AesBlok* entry, uint32_t rules) {
  MapDrawingState& drawing = engine.Drawing();
  MarkLayer& marks = *engine.GetMarkLayer();
  const bool withMarks = (rules & kEntryHasMarks) != 0;
  if (!entry->element.bounds.Intersects(drawing.cullRect)) {
    // The marks go first, while the entry that holds them still exists.
    if (withMarks && entry->MarkCount() > 0) marks.RemoveEntryMarks(entry, nullptr);
    engine.GetDisplayList()->Remove(entry);
    return EntryVisibility::kRemoved;
  }
  const int32_t layer = engine.View().layer;
  if (!InZoomRange(entry->element, layer) || ((rules & kEntryNearField) != 0 && !engine.IsNearEnough(*entry))) {
    // The marksHidden test keeps marks from being unlinked twice. Where the rules keep the
    // selection, one selected mark leaves all marks of the entry linked, although the entry itself
    // still counts as hidden.
    if (withMarks && entry->marksHidden == 0 &&
        !((rules & kEntryKeepsSelection) != 0 && HoldsSelectedMark(*entry, marks.Selected()))) {
      marks.HideEntryMarks(entry, nullptr);
    }
    return EntryVisibility::kHidden;
  }
  // The counterpart of the hiding above: marks unlinked at another layer come back as soon as the
  // entry is in range again.
  if (withMarks && entry->marksHidden != 0) marks.ShowEntryMarks(entry);
  entry->SetLevel(uint8_t(layer), drawing.work);
  return EntryVisibility::kDrawn;
}

// Gives the element's references for route styling, or null with a count of 0 when the view is
// farther out than the styling layer. The pointer leads into the element's own vector and holds
// only until that vector changes or the entry is removed.
const uint32_t* ReferencesAt(const A3Dengine& engine, const ARelement& element, uint32_t& count) {
  if (engine.View().layer > engine.Style().layers.routeStyling || element.references.empty()) {
    count = 0;
    return nullptr;
  }
  count = uint32_t(element.references.size());
  return element.references.data();
}

// ---- The frame ------------------------------------------------------------------------------

void A3Dengine::DrawMap(const ScreenRect& clip) {
  MapDrawingState& drawing = drawing_;
  drawing.frameStart = Now();
  // Cleared ahead of the early return, so that a frame which cannot draw does not keep the count
  // of the frame before.
  regeneralise_.count = 0;
  if (!displayList_ || !markLayer_ || painter_ == nullptr) return;
  graphic::Painter& painter = *painter_;

  drawing.clip = view_.viewRect;
  // Painting is limited to the requested part of the view, while the camera below is set up from
  // the whole view rectangle. A partial redraw therefore uses the same centre and horizon as a
  // full one.
  RectIntersectInPlace(drawing.clip, clip);
  drawing.cullRect = VisibleRect(kCullMarginPercent);
  drawing.visibleRect = VisibleRect(0);
  const int32_t widest = MaxLineWidth();
  painter.SetView(1, PainterViewOf(), widest, drawing.clip);
  drawing.outlineWidth = std::max(painter.ScaleWidth(widest), kMinOutlineWidth);
  SetupCamera(view_.viewRect);
  // The walk sets the pens of classes 6, 8, 9 and 14 at their first entry and notes that in the
  // drawing state. The notes must start empty each frame, or the walk would draw with whatever pen
  // was set last.
  drawing.ResetPens();

  // A view across longitude 180 whose centre lies east of it: what lies
  // west is moved a turn back to the centre's side.
  const GeoRect& cull = drawing.cullRect;
  // In degrees: with a view from 170 to 190 and the centre at -175, the centre is less than 170,
  // so the offset is -360. A shape at 175 is then drawn at -185, ten degrees west of the centre.
  drawing.wrapOffset = view_.centre.lon < cull.lon0 || view_.centre.lon > cull.lon1 ? -kGeoFullTurn : 0;

  for (auto it = overlays_.begin(); it != overlays_.end();) {
    const RasterOverlay& overlay = it->second;
    if (!overlay.bounds.Intersects(cull) || view_.layer < overlay.firstLayer || view_.layer > overlay.lastLayer) {
      // Unlike a display list entry, an overlay outside its layer range is dropped and not just
      // hidden. Erasing yields the next position, so the step at the loop's end is skipped.
      it = overlays_.erase(it);
      continue;
    }
    DrawRasterOverlay(overlay, cull, drawing.wrapOffset);
    ++it;
  }

  // Roads lie many deep on a map seen from afar: the painter may hold the
  // list's lines and draw them together.
  painter.BeginLineBatch();
  DrawDisplayList(cull, drawing.wrapOffset, drawing.clip);
  painter.EndLineBatch();

  const MapStyle& style = style_;
  if (view_.layer <= style.layers.guidanceLine && route_.guidanceSet != 0) {
    const int32_t c = view_.layer <= 2 ? 0 : (view_.layer <= 13 ? 1 : 2);
    // The shift makes the line thinner in steps as the view moves out. A style width of 3 gives 48
    // up to layer 2, 24 at layers 3 to 13 and 12 beyond.
    int32_t width = style.guidanceWidth << (4 - c);
    // Below the limit there is no room for two colours: the width becomes 0 and the outline's
    // colour is used alone, or the main colour where the outline is 0.
    if (width < kHairlineLimit) {
      width = 0;
      painter.SetPenColors(style.guidance.outline != 0 ? style.guidance.outline : style.guidance.colour, 0);
    } else {
      painter.SetPenColors(style.guidance.colour, style.guidance.outline);
    }
    painter.SetPenStyle(kRoutePenStyles.At(view_.layer, style.layers));
    painter.DrawPolyline(route_.guidance.data(), 2, 0, width, nullptr, 0, 0, 3, drawing.clip);
  }
  if (style.arrowWidth != 0 && view_.layer <= style.layers.arrows && !arrows_.empty()) DrawArrows();
  if (!highlightLines_.empty() && view_.layer <= style.layers.arrows) DrawHighlightLines();

  DrawPositionMark();
  // The sky is painted after the roads, lines and position arrow, and so covers what they put in
  // its rows. Buildings, favourites and labels follow and can stand in front of it.
  if (camera_.tilted != 0 && camera_.skyRows > 0) DrawSky(camera_.skyRows, drawing.clip);

  // The second pass over the buildings, left until now so that they rise above the classes drawn
  // after them in the walk. It starts at the entry DrawBuildingOrArea noted and ends at the first
  // one of another class, which relies on class 7 lying together in the list.
  if (drawing.firstBuilding != nullptr) {
    painter.PrepareExtrusion(drawing.clip);
    painter.SetExtrusionColors(style.buildingSides.colour, style.buildingSides.outline);
    for (AesBlok* entry = drawing.firstBuilding; entry != nullptr && entry->element.Class() == 7;
         entry = DisplayList::NextEntry(entry)) {
      const uint16_t height = StoredHeight(entry->element);
      // A height of 0 marks a building that the walk hid or already filled flat, so it is passed
      // over here.
      if ((entry->element.flags & kBuildingFlag) != 0 && height > 0) {
        DrawBuilding(*entry, cull, drawing.wrapOffset, drawing.clip, height);
      }
    }
  }

  DrawFavourites();
  DrawMarks(drawing.clip);
  frameChanged_ = 1;
}

// ---- The display list ---------------------------------------------------------------------

void A3Dengine::DrawDisplayList(const GeoRect& view, int32_t wrapOffset, const ScreenRect& clip) {
  graphic::Painter& painter = *painter_;
  MapDrawingState& drawing = drawing_;
  const MapStyle& style = style_;
  const int32_t layer = view_.layer;
  // With a routeStyling limit of 5 this holds for layers 6 to 10: there the route goes under the
  // roads. At other layers it goes over them.
  const bool routeBeneath = layer > style.layers.routeStyling && layer < 11;
  bool sawRoad = false;
  bool routeDrawn = false;
  // Alternatives are painted first, so that the route itself covers them where they share a road.
  // Empty slots are skipped, and routeDrawn keeps the route to one drawing per frame.
  auto drawRoute = [&](bool withAlternatives) {
    if (withAlternatives) {
      for (const auto& alternative : route_.alternatives) {
        if (alternative) DrawAlternative(alternative.get(), clip);
      }
    }
    for (const auto& part : route_.parts) {
      if (part) DrawRoute(part.get(), clip);
    }
    routeDrawn = true;
  };

  AesBlok* entry = displayList_->Head();
  while (entry != nullptr) {
    PrefetchEntriesAfter(*entry);
    const uint32_t c = entry->element.Class();
    const uint32_t sub = entry->element.SubClass();
    if (c == 10) {
      // Reached at the first road, when the classes below have been painted and no road has.
      if (!sawRoad && routeBeneath) drawRoute(true);
      sawRoad = true;
      // Fetched before PrepareEntry, which may take this entry out of the list.
      AesBlok* next = DisplayList::NextEntry(entry);
      if (PrepareEntry(*this, entry, kEntryHasMarks | kEntryNearField) == EntryVisibility::kDrawn) {
        DrawRoad(entry, view, wrapOffset, clip);
      }
      entry = next;
      continue;
    }
    // The first entry after the roads. Drawing the route here puts it above them and below the
    // classes that follow; this depends on the list being sorted by class.
    if (sawRoad && !routeDrawn) drawRoute(true);
    switch (c) {
      case 1:
      case 5:
        entry = DrawArea(entry, style.area1, view, wrapOffset, clip);
        break;
      case 2:
        entry = DrawArea(entry, style.area2, view, wrapOffset, clip);
        break;
      case 3:
        entry = DrawArea(entry, sub == 1 ? style.area3SubClass1 : style.area3Other, view, wrapOffset, clip);
        break;
      case 4:
        entry = DrawArea(entry, style.area4[sub < MapStyle::kClass4SubClasses ? sub : 0], view, wrapOffset, clip);
        break;
      case 6: {
        // Subclasses count from 1 and the style tables from 0, so subclass 3 uses index 2. A
        // subclass outside the tables falls back to index 0.
        const int32_t i = sub >= 1 && sub <= MapStyle::kLineSubClasses ? int32_t(sub) - 1 : 0;
        // A negative index means that no class 6 line has been drawn this frame. The pen style is
        // set that once, the colours and width again whenever the subclass changes.
        if (drawing.class6Index < 0) painter.SetPenStyle(kClass6PenStyle);
        if (i != drawing.class6Index) {
          const ColourPair& pen = style.lines6[size_t(i)];
          painter.SetPenColors(pen.colour, 0);
          int32_t width = painter.ScaleWidth(style.lines6Widths[size_t(i)]);
          if (width < kHairlineLimit) {
            width = 0;
          } else {
            painter.SetPenColors(pen.colour, pen.outline);
          }
          drawing.class6Index = i;
          drawing.class6Width = width;
        }
        entry = DrawLine(entry, drawing.class6Width, view, wrapOffset, clip);
        break;
      }
      case 7:
        entry = DrawBuildingOrArea(entry, style.building);
        break;
      case 8:
        // Set once per frame and reused by the class 8 entries that follow. That works because the
        // entries of a class lie together: another class in between would change the painter's
        // pen.
        if (drawing.class8Pen == 0) {
          drawing.class8Width = painter.ScaleWidth(style.class8Width);
          painter.SetPenColors(style.class8.colour,
                               drawing.class8Width < kHairlineLimit ? uint16_t(0) : style.class8.outline);
          drawing.class8Width2 = std::max(painter.ScaleWidth(100), kMinOutlineWidth);
          painter.SetPenStyle(kClass8PenStyle);
          drawing.class8Pen = 1;
        }
        entry = DrawClass8(entry, drawing.class8Width, drawing.class8Width2, view, wrapOffset, clip);
        break;
      case 9:
        if (drawing.class9Pen == 0) {
          drawing.class9Width = SetTwoColourPen(painter, style.class9, style.class9Width, kClass9PenStyle);
          drawing.class9Pen = 1;
        }
        entry = DrawClass9(entry, drawing.class9Width);
        break;
      case 11:
      case 12:
      case 13:
        entry = DrawPointEntry(entry);
        break;
      case 14:
        // Subclass 0 is a line with marks; the other subclasses have nothing to paint here but
        // their marks.
        if (sub == 0) {
          if (drawing.class14Pen == 0) {
            drawing.class14Width = SetTwoColourPen(painter, style.class14, style.class14Width, kClass14PenStyle);
            drawing.class14Pen = 1;
          }
          entry = DrawClass14Line(entry, drawing.class14Width);
        } else {
          entry = DrawPointEntry(entry);
        }
        break;
      default: {
        // Classes without a drawing (0 and 15) still leave the list with the view.
        AesBlok* next = DisplayList::NextEntry(entry);
        // The result does not matter, as nothing is painted. The call is made for its removal of
        // entries and its upkeep of marks.
        PrepareEntry(*this, entry, kEntryHasMarks);
        entry = next;
        break;
      }
    }
  }
  // Reached with the route undrawn when the list ends with a road, or holds no road at all.
  // Without roads the route's own parts are still drawn, but not the alternatives.
  if (!routeDrawn) drawRoute(sawRoad);
}

// Sets the colours and style and returns the width to draw with, which the caller keeps for the
// rest of the class. A scaled width below the hairline limit becomes 8 in a single colour, the
// outline's if it has one; a wider line gets both colours.
int32_t SetTwoColourPen(graphic::Painter& painter, const ColourPair& colours, int32_t styleWidth, uint16_t penStyle) {
  painter.SetPenColors(colours.outline != 0 ? colours.outline : colours.colour, 0);
  int32_t width = painter.ScaleWidth(styleWidth);
  if (width < kHairlineLimit) {
    width = 8;
  } else {
    painter.SetPenColors(colours.colour, colours.outline);
  }
  painter.SetPenStyle(penStyle);
  return width;
}

// ---- The drawers ----------------------------------------------------------------------------

AesBlok* A3Dengine::DrawArea(AesBlok* entry, uint16_t colour, const GeoRect& view, int32_t longitudeOffset,
                             const ScreenRect& clip) {
  // The successor is read first because PrepareEntry may remove the entry. The other drawers
  // returning an entry follow the same order, and the walk continues from what they return.
  AesBlok* next = DisplayList::NextEntry(entry);
  if (PrepareEntry(*this, entry, kEntryHasMarks) != EntryVisibility::kDrawn) return next;
  ForEachVisiblePart(*entry, view, longitudeOffset, [&](const ShapePart& part, int32_t offset) {
    if (part.PointCount() > 0) {
      painter_->FillPolygon(part.Points(), part.PointCount(), colour, offset, clip);
      return;
    }
    // A rectangle part: the four corners of its overlap with the view.
    GeoRect inside;
    if (!view.Intersection(part.bounds, inside)) return;
    // The corners go round the rectangle; in another order the polygon's edges would cross.
    const GeoPoint corners[4] = {{inside.lon0, inside.lat0}, {inside.lon1, inside.lat0},
                                 {inside.lon1, inside.lat1}, {inside.lon0, inside.lat1}};
    painter_->FillPolygon(corners, 4, colour, offset, clip);
  });
  return next;
}

AesBlok* A3Dengine::DrawLine(AesBlok* entry, int32_t width, const GeoRect& view, int32_t longitudeOffset,
                             const ScreenRect& clip) {
  AesBlok* next = DisplayList::NextEntry(entry);
  // Rules of 0 leave marks out of it: the entry is removed or hidden without a call to the mark
  // layer.
  if (PrepareEntry(*this, entry, 0) != EntryVisibility::kDrawn) return next;
  DrawPlainLines(*this, *entry, width, view, longitudeOffset, clip);
  return next;
}

// Shared by classes 6, 9 and the lines of class 14. It sets no pen, so the caller must have chosen
// colours and style beforehand. Parts with fewer than two points make no line and are skipped.
void DrawPlainLines(A3Dengine& engine, const AesBlok& entry, int32_t width, const GeoRect& view,
                    int32_t longitudeOffset, const ScreenRect& clip) {
  graphic::Painter& painter = *engine.GetPainter();
  ForEachVisiblePart(entry, view, longitudeOffset, [&](const ShapePart& part, int32_t offset) {
    if (part.PointCount() < 2) return;
    painter.DrawPolyline(part.Points(), part.PointCount(), offset, width, nullptr, 0, 0, 3, clip);
  });
}

AesBlok* A3Dengine::DrawBuildingOrArea(AesBlok* entry, uint16_t colour) {
  MapDrawingState& drawing = drawing_;
  AesBlok* next = DisplayList::NextEntry(entry);
  ARelement& element = entry->element;
  // Cleared before anything can return, so that a height from an earlier frame does not raise a
  // building that is now hidden, flat or seen without tilt.
  StoreHeight(element, 0);
  if (PrepareEntry(*this, entry, kEntryNearField) != EntryVisibility::kDrawn) return next;
  const uint32_t height = (element.flags & kBuildingFlag) != 0 ? SizeValue(element) : 0;
  if (camera_.tilted != 0 && height > 0 && !element.extra.empty()) {
    // Buildings near the camera's line of sight are kept low, so that they
    // don't hide the view's centre: the height grows with the distance of
    // the nearest corner from that line.
    const GeoRect& b = element.bounds;
    const GeoPoint corners[4] = {{b.lon0, b.lat0}, {b.lon1, b.lat0}, {b.lon1, b.lat1}, {b.lon0, b.lat1}};
    int64_t nearest = INT64_MAX;
    for (const GeoPoint& corner : corners) {
      const int64_t dx = int64_t{corner.lon} - camera_.nearPoint.lon;
      const int64_t dy = int64_t{corner.Lat()} - camera_.nearPoint.Lat();
      // The cross product of the corner's offset and the heading gives its distance sideways from
      // the line through nearPoint. At a heading of 0 directionX is 0 and only the difference in
      // longitude counts. Squaring drops the sign, so both sides of the line are treated alike.
      const int64_t across = (dx * camera_.directionY - dy * camera_.directionX) >> 24;
      nearest = std::min(nearest, across * across);
    }
    // For a building of height 300, a sideways distance of 100 gives 10000 >> 11 = 4, a distance
    // of 500 gives 122, and 1000 gives 488, which is cut to 300. The floor of 4 keeps a building
    // on the line visible, but a lower one keeps its own height.
    const int64_t extrusion = std::min<int64_t>(height, std::max<int64_t>(4, nearest >> 11));
    if (extrusion > 0) {
      // The walk meets buildings in list order, so the first one noted is where DrawMap's later
      // pass can start. Nothing is painted now; the stored height carries the result over to that
      // pass.
      if (drawing.firstBuilding == nullptr) drawing.firstBuilding = entry;
      // Only two bytes are kept, so a larger value is capped; cutting off its high bits would turn
      // a very tall building into a low one.
      StoreHeight(element, uint16_t(std::min<int64_t>(extrusion, 0xFFFF)));
      return next;
    }
  }
  // The flat case: no tilt or no height. Parts without points are not drawn here, unlike in
  // DrawArea.
  ForEachVisiblePart(*entry, drawing.cullRect, drawing.wrapOffset, [&](const ShapePart& part, int32_t offset) {
    if (part.PointCount() > 0) painter_->FillPolygon(part.Points(), part.PointCount(), colour, offset, drawing.clip);
  });
  return next;
}

AesBlok* A3Dengine::DrawClass8(AesBlok* entry, int32_t width1, int32_t width2, const GeoRect& view,
                               int32_t longitudeOffset, const ScreenRect& clip) {
  AesBlok* next = DisplayList::NextEntry(entry);
  if (PrepareEntry(*this, entry, 0) != EntryVisibility::kDrawn) return next;
  uint32_t referenceCount = 0;
  // Beyond the route styling layer this is null with a count of 0, and the line is drawn without
  // references.
  const uint32_t* references = ReferencesAt(*this, entry->element, referenceCount);
  ForEachVisiblePart(*entry, view, longitudeOffset, [&](const ShapePart& part, int32_t offset) {
    if (part.PointCount() < 2) return;
    painter_->DrawOutlinedPolyline(part.Points(), part.PointCount(), offset, width1, width2, 3, 7, references,
                                   referenceCount, 9, 3, clip);
  });
  return next;
}

AesBlok* A3Dengine::DrawClass9(AesBlok* entry, int32_t width) {
  AesBlok* next = DisplayList::NextEntry(entry);
  if (PrepareEntry(*this, entry, 0) != EntryVisibility::kDrawn) return next;
  DrawPlainLines(*this, *entry, width, drawing_.cullRect, drawing_.wrapOffset, drawing_.clip);
  return next;
}

AesBlok* A3Dengine::DrawClass14Line(AesBlok* entry, int32_t width) {
  AesBlok* next = DisplayList::NextEntry(entry);
  // Differs from class 9 in that the marks are removed, hidden and shown along with the line.
  if (PrepareEntry(*this, entry, kEntryHasMarks) != EntryVisibility::kDrawn) return next;
  DrawPlainLines(*this, *entry, width, drawing_.cullRect, drawing_.wrapOffset, drawing_.clip);
  return next;
}

// Paints nothing itself: it keeps the entry's marks linked or unlinked, and DrawMarks paints them
// at the end of the frame.
AesBlok* A3Dengine::DrawPointEntry(AesBlok* entry) {
  AesBlok* next = DisplayList::NextEntry(entry);
  const uint32_t c = entry->element.Class();
  // Classes 11 to 13 must also be near enough, and keep their marks while one is selected. Class
  // 14 points get neither rule.
  const bool placeClass = c >= 11 && c <= 13;
  PrepareEntry(*this, entry, kEntryHasMarks | (placeClass ? kEntryNearField | kEntryKeepsSelection : 0));
  return next;
}

void A3Dengine::DrawRasterOverlay(const RasterOverlay& overlay, const GeoRect& view, int32_t wrapOffset) {
  if (!overlay.image) return;
  graphic::Painter& painter = *painter_;
  painter.SetPenStyle((overlay.flags & 1) != 0 ? kOverlayPenStyle : kOverlayPenStyles.At(view_.layer, style_.layers));
  // Texture coordinates run from 0 to 0x1000000 across the image. The pairs go round it as (0,0),
  // (1,0), (1,1), (0,1), and the overlay's corners must be in that same order.
  static constexpr int32_t kOne = 0x1000000;
  static constexpr int32_t u[4] = {0, kOne, kOne, 0};
  static constexpr int32_t v[4] = {0, 0, kOne, kOne};
  // Once where it lies, and once a turn further east when the view crosses
  // longitude 180 there.
  for (int32_t turn = 0; turn < 2; ++turn) {
    const int32_t offset = wrapOffset + turn * kGeoFullTurn;
    // The wrap offset cancels out, which leaves the bounds moved by whole turns, in the same terms
    // as the view. In degrees, an overlay from -178 to -170 becomes 182 to 190 on the second turn
    // and meets a view from 170 to 190. The first turn needs no test, as DrawMap has dropped
    // overlays outside the view. The sums are 64-bit because a turn added to a longitude can pass
    // the 32-bit range.
    const int64_t west = int64_t{overlay.bounds.lon0} + offset - wrapOffset;
    const int64_t east = int64_t{overlay.bounds.lon1} + offset - wrapOffset;
    if (turn > 0 && (east < view.lon0 || west > view.lon1)) continue;
    painter.DrawTexturedQuad(overlay.corners.data(), u, v, 4, overlay.image.get(), offset, drawing_.clip);
  }
}

void A3Dengine::DrawBuilding(AesBlok& entry, const GeoRect& view, int32_t longitudeOffset, const ScreenRect& clip,
                             int32_t height) {
  ForEachVisiblePart(entry, view, longitudeOffset, [&](const ShapePart& part, int32_t offset) {
    // Fewer than three points enclose no ground to raise.
    if (part.PointCount() < 3) return;
    painter_->FillExtruded(part.Points(), part.PointCount(), height, style_.buildingShade, offset, clip);
  });
}

// ---- Sizes and rectangles -------------------------------------------------------------------

int32_t A3Dengine::MaxLineWidth() const { return StyleMaxLineWidth(style_); }

// ---- Three small routines of the engine -------------------------------------------------------

bool IsPlainScreen(const WidgetBase& widget) {
  return widget.type == kTypeScreen && (widget.flags & 0x2) == 0;
}

void ReleaseRecords(std::vector<ListRecord>& records) {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // Afterwards the caller's vector is empty and can be filled again.
  for (ListRecord& record : records) std::vector<uint32_t>().swap(record.list);
  std::vector<ListRecord>().swap(records);
}

}  // namespace ostrellib::ui
