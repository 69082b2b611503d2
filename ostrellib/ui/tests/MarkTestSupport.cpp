/*
 * Supplies a mark that counts its live instances, a brute-force answer to the overlap question,
 * and conversions between point lists and shape chains. SetShape packs points into an element's
 * words and bounds, MakeEntry builds on it, and PartsOf goes the other way. The live count is
 * shared by the whole process, so marks left over from one test show up in the next.
 */
#include "ostrellib/ui/tests/MarkTestSupport.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/ui/MarkLayer.h"

namespace ostrellib::ui::testing {
namespace {
int g_live = 0;
}  // namespace

BoxMark::BoxMark(uint8_t level, uint16_t flags, int32_t width, int32_t height, uint32_t id)
    : AmsBlok(level, flags), width_(width), height_(height), id_(id) {
  ++g_live;
}

BoxMark::~BoxMark() { --g_live; }

int BoxMark::Live() { return g_live; }

bool WalkOverlaps(const MarkLayer& layer, const AmsBlok* mark) {
  ScreenRect box;
  mark->GetBox(box);
  auto overlap = [&](const AmsBlok* other) {
    ScreenRect otherBox;
    other->GetBox(otherBox);
    // The larger margin of the pair applies to both boxes: with 2 and 5 each box gets 5.
    const int32_t mx = std::max<int32_t>(mark->marginX, other->marginX);
    const int32_t my = std::max<int32_t>(mark->marginY, other->marginY);
    return RectsOverlapWithMargins(box, mx, my, otherBox, mx, my);
  };
  const AmsBlok* selected = layer.Selected();
  // The selected mark is tested apart because the walk below reaches only marks before this one,
  // and the selection may come after it.
  if (selected != nullptr && selected != mark && selected->level != 0 && (selected->flags & kMarkShown) != 0 &&
      overlap(selected)) {
    return true;
  }
  for (const AmsBlok* other = mark->PrevMark(); other != nullptr && other->level != 0; other = other->PrevMark()) {
    if ((other->flags & kMarkShown) != 0 && overlap(other)) return true;
  }
  return false;
}

void SetShape(ARelement& element, const std::vector<TestPart>& parts) {
  element.shape.clear();
  element.bounds = GeoRect{};
  if (parts.empty()) return;
  ShapeBuilder builder(4096);
  for (const TestPart& part : parts) {
    builder.BeginPart();
    for (const GeoPoint& point : part) builder.AddPoint(point);
  }
  // Used() counts bytes and the shape holds four-byte words, so 24 bytes become 6 words.
  element.shape.resize(builder.Used() / 4);
  std::memcpy(element.shape.data(), builder.Data(), builder.Used());
  element.bounds.ExtendByShape(element.Shape());
}

std::unique_ptr<AesBlok> MakeEntry(uint32_t cls, uint32_t subClass, const std::vector<TestPart>& parts) {
  auto entry = std::make_unique<AesBlok>();
  // The sub-class takes the low four bits and must stay below 16: class 2 with sub-class 3 gives
  // 0x23.
  entry->element.kind = (cls << 4) | subClass;
  SetShape(entry->element, parts);
  return entry;
}

std::vector<TestPart> PartsOf(const ShapePart* chain) {
  std::vector<TestPart> parts;
  if (chain == nullptr) return parts;
  for (const ShapePart* part = chain;; part = part->Next()) {
    parts.emplace_back(part->Points(), part->Points() + part->PointCount());
    // The last part carries the end mark in its own kind, so it is collected before the loop
    // stops, and Next() is not called on it.
    if (part->kind <= 1) break;
  }
  return parts;
}

}  // namespace ostrellib::ui::testing
