#include "ostrellib/ui/tests/MarkTestSupport.h"

#include <cstring>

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

void SetShape(ARelement& element, const std::vector<TestPart>& parts) {
  element.shape.clear();
  element.bounds = GeoRect{};
  if (parts.empty()) return;
  ShapeBuilder builder(4096);
  for (const TestPart& part : parts) {
    builder.BeginPart();
    for (const GeoPoint& point : part) builder.AddPoint(point);
  }
  element.shape.resize(builder.Used() / 4);
  std::memcpy(element.shape.data(), builder.Data(), builder.Used());
  element.bounds.ExtendByShape(element.Shape());
}

std::unique_ptr<AesBlok> MakeEntry(uint32_t cls, uint32_t subClass, const std::vector<TestPart>& parts) {
  auto entry = std::make_unique<AesBlok>();
  entry->element.kind = (cls << 4) | subClass;
  SetShape(entry->element, parts);
  return entry;
}

std::vector<TestPart> PartsOf(const ShapePart* chain) {
  std::vector<TestPart> parts;
  if (chain == nullptr) return parts;
  for (const ShapePart* part = chain;; part = part->Next()) {
    parts.emplace_back(part->Points(), part->Points() + part->PointCount());
    if (part->kind <= 1) break;
  }
  return parts;
}

}  // namespace ostrellib::ui::testing
