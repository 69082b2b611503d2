/*
 * Turns design sizes and positions into pixel rectangles. Measure works from the leaves up,
 * scaling margins and sizes; SetSize and Arrange then hand sizes down, and Place turns design
 * positions into encoded offsets, which ComputeRect resolves against a parent's rectangle. The
 * order matters: SetSize reads the measured sizes and margins, and Place reads the margins. The
 * passes share visited sets and depth counters that LayoutVisit keeps up to date.
 */
#include "ostrellib/ui/WidgetLayout.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"

namespace ostrellib::ui {
namespace {

// The widgets each running pass has visited (the engine runs on one thread).
std::unordered_set<const WidgetBase*> g_visited[3];
// Counts the live LayoutVisit objects of each pass.
int g_depth[3] = {0, 0, 0};

// Float to integer, truncating toward zero, held inside [low, high]; NaN is 0.
int32_t TruncateInto(double v, int32_t low, int32_t high) {
  // NaN fails both range tests below, and converting it to an integer is undefined, so it is
  // handled first.
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v < low) return low;
  if (v > high) return high;
  return static_cast<int32_t>(v);
}

// trunc(value x scale), where a 0 from a non-zero value becomes 1.
int32_t ScaleAtLeastOne(int32_t v, float scale, int32_t low, int32_t high) {
  // For example, 3 at scale 0.25 is 0.75, which is cut to 0 and raised to 1.
  const int32_t scaled = TruncateInto(static_cast<double>(v) * scale, low, high);
  return scaled == 0 && v != 0 ? 1 : scaled;
}

// Adds unsigned, where overflow is defined, and keeps the low 16 bits.
int16_t Add16(int32_t a, int32_t b, int32_t c) {
  return static_cast<int16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) + static_cast<uint32_t>(c));
}

// Calls fn for the children in record order, then for the companions. An id named twice is passed
// twice; the LayoutVisit inside the called operation stops the second descent.
template <typename Fn>
void ForLaidOutChildren(const WidgetBase& w, bool withChildren, Fn fn) {
  if (withChildren && (w.flags & WidgetBase::kHasChildren) != 0) {
    const uint32_t* ids = w.ChildIds();
    for (uint32_t i = 0; i < w.childCount; ++i) {
      if (WidgetBase* child = ResolveLaidOut(ids[i])) fn(*child);
    }
  }
  for (uint32_t companion : {w.companionId1, w.companionId2}) {
    if (companion == 0) continue;
    if (WidgetBase* child = ResolveLaidOut(companion)) fn(*child);
  }
}

// Offsets are held to this range before WithOffset packs them back into a position.
constexpr int32_t kOffsetMin = -(1 << 28);
constexpr int32_t kOffsetMax = (1 << 28) - 1;

} // namespace

// A repeat visit raises the depth too, because its destructor lowers it.
LayoutVisit::LayoutVisit(Pass pass, const WidgetBase* widget) : pass_(pass) {
  outermost_ = g_depth[pass]++ == 0;
  first_ = g_visited[pass].insert(widget).second;
}

LayoutVisit::~LayoutVisit() {
  // Were the set not cleared, the next layout would take these widgets as visited and skip them.
  if (--g_depth[pass_] == 0) g_visited[pass_].clear();
}

WidgetBase* ResolveLaidOut(uint32_t id) {
  WidgetLookup* lookup = CurrentWidgetLookup();
  WidgetBase* w = lookup != nullptr && id != 0 ? lookup->Find(id) : nullptr;
  if (w == nullptr || (w->flags & WidgetBase::kShown) == 0 || (w->flags & WidgetBase::kHidden) != 0) return nullptr;
  return w;
}

Scale ComputeScreenScale(uint32_t screenWidth, uint32_t screenHeight, uint32_t landscapeDesign,
                         uint32_t portraitDesign) {
  // A square screen counts as portrait. Example: a design of 0x00F00190 is 400 wide and 240 high,
  // so an 800 x 480 screen gives scale 2 on both axes.
  const uint32_t design = screenWidth > screenHeight ? landscapeDesign : portraitDesign;
  const uint32_t dw = design & 0xFFFF;
  const uint32_t dh = design >> 16;
  Scale s;
  s.x = dw != 0 ? static_cast<float>(screenWidth) / static_cast<float>(dw) : 1.0f;
  s.y = dh != 0 ? static_cast<float>(screenHeight) / static_cast<float>(dh) : 1.0f;
  return s;
}

Scale ScreenScale() {
  WidgetLookup* lookup = CurrentWidgetLookup();
  return ComputeScreenScale(ScreenWidth(), ScreenHeight(), lookup != nullptr ? lookup->LandscapeDesignSize() : 0,
                            lookup != nullptr ? lookup->PortraitDesignSize() : 0);
}

void LayoutScreen(WidgetBase& root, bool keepRootSize) {
  const Scale s = ScreenScale();
  // Measuring comes first even when the root keeps its size, since the descendants' sizes and all
  // margins depend on it.
  PackedSize size = 0;
  root.Measure(&size, s.x, s.y);
  if (!keepRootSize) {
    if ((root.flags & WidgetBase::kFillsScreen) != 0) {
      size = PackSize(static_cast<int32_t>(ScreenWidth()), static_cast<int32_t>(ScreenHeight()));
    }
    // Forced, so the root takes this size as it is instead of being limited to its measured one.
    // SetSize goes on to Arrange by itself.
    root.SetSize(size, true);
  } else {
    root.Arrange();
  }
  root.Place(s.x, s.y);
  root.flags |= WidgetBase::kNeedsRedraw;
}

// ---- WidgetBase's layout -------------------------------------------------------------

bool WidgetBase::BeginMeasure(bool firstVisit, PackedSize* out, float scaleX, float scaleY) {
  // A repeat visit reports what is measured so far. In Measure an ancestor still in progress is 0
  // x 0, so a cycle adds nothing.
  if (!firstVisit) {
    if (out != nullptr) *out = PackSize(measuredWidth, measuredHeight);
    return false;
  }
  measuredWidth = measuredHeight = contentWidth = contentHeight = 0;
  ScaleMargins(scaleX, scaleY);
  return true;
}

void WidgetBase::Measure(PackedSize* out, float scaleX, float scaleY) {
  LayoutVisit visit(LayoutVisit::kMeasure, this);
  if (!BeginMeasure(visit.First(), out, scaleX, scaleY)) return;
  // Children are measured even when the widget has its own size, because SetSize later needs their
  // measured sizes. They overlap, so the content is the largest child and not the sum.
  ForLaidOutChildren(*this, true, [&](WidgetBase& child) {
    PackedSize childSize = 0;
    child.Measure(&childSize, scaleX, scaleY);
    contentWidth = std::max(contentWidth, SizeWidth(childSize));
    contentHeight = std::max(contentHeight, SizeHeight(childSize));
  });
  if (stretch == 0) {
    const PackedSize scaled = ScaleSize(PackSize(sizeSpecWidth, sizeSpecHeight), scaleX, scaleY);
    measuredWidth = SizeWidth(scaled);
    measuredHeight = SizeHeight(scaled);
  } else {
    measuredWidth = contentWidth;
    measuredHeight = contentHeight;
  }
  EndMeasure(out);
}

// Measured sizes include the margins: 100 wide with margins of 4 and 4 gives 108.
void WidgetBase::EndMeasure(PackedSize* out) {
  measuredWidth = Add16(measuredWidth, marginRight, marginLeft);
  measuredHeight = Add16(measuredHeight, marginBottom, marginTop);
  if (out != nullptr) *out = PackSize(measuredWidth, measuredHeight);
}

// Starts from the design margins each time, so repeated layouts do not scale a margin twice.
void WidgetBase::ScaleMargins(float scaleX, float scaleY) {
  if (fixedMargins != 0) {
    marginTop = designMarginTop;
    marginBottom = designMarginBottom;
    marginLeft = designMarginLeft;
    marginRight = designMarginRight;
    return;
  }
  marginTop = ScaleAtLeastOne(designMarginTop, scaleY, INT32_MIN, INT32_MAX);
  marginBottom = ScaleAtLeastOne(designMarginBottom, scaleY, INT32_MIN, INT32_MAX);
  marginLeft = ScaleAtLeastOne(designMarginLeft, scaleX, INT32_MIN, INT32_MAX);
  marginRight = ScaleAtLeastOne(designMarginRight, scaleX, INT32_MIN, INT32_MAX);
}

// Sizes of timers and of widgets with a bitmap background stay unscaled; a text box is scaled in
// spite of its bitmap.
PackedSize WidgetBase::ScaleSize(PackedSize size, float scaleX, float scaleY) const {
  if (fixedSize != 0 || type == kTypeTimer || (HasBitmapBackground() && type != kTypeTextBox)) return size;
  return PackSize(ScaleAtLeastOne(SizeWidth(size), scaleX, INT16_MIN, INT16_MAX),
                  ScaleAtLeastOne(SizeHeight(size), scaleY, INT16_MIN, INT16_MAX));
}

// Offers the inner size to the children; SetSize calls Arrange on each, which makes the recursion.
void WidgetBase::Arrange() {
  LayoutVisit visit(LayoutVisit::kArrange, this);
  if (!visit.First()) return;
  const PackedSize size = PackSize(width, height);
  ForLaidOutChildren(*this, true, [&](WidgetBase& child) { child.SetSize(size, false); });
}

void WidgetBase::SetSize(PackedSize size, bool forced) {
  // These keep the size they have, and their margins and children are left alone here as well.
  if ((type == kTypeTimer || type == kTypeImageButton) && stretch != 0 && BackgroundAt(kNormal) != nullptr &&
      BackgroundAt(kNormal)->type == kTypeBitmapBackground) {
    return;
  }
  // Example with 200 offered, 108 measured and margins of 4 and 4: a stretched widget or one
  // attached to both sides ends at 192, another at 100.
  if ((stretch != 0 && keepSize == 0) || forced) {
    width = SizeWidth(size);
    height = SizeHeight(size);
  } else {
    height = attachTop != 0 && attachBottom != 0 ? SizeHeight(size) : std::min(SizeHeight(size), measuredHeight);
    width = attachLeft != 0 && attachRight != 0 ? SizeWidth(size) : std::min(SizeWidth(size), measuredWidth);
  }
  width = static_cast<int16_t>(static_cast<uint32_t>(width) - static_cast<uint32_t>(marginRight) -
                               static_cast<uint32_t>(marginLeft));
  height = static_cast<int16_t>(static_cast<uint32_t>(height) - static_cast<uint32_t>(marginBottom) -
                                static_cast<uint32_t>(marginTop));
  propertyMask |= 0x4000;
  Arrange();
}

void WidgetBase::Place(float scaleX, float scaleY) {
  LayoutVisit visit(LayoutVisit::kPlace, this);
  if (!visit.First()) return;
  ForLaidOutChildren(*this, true, [&](WidgetBase& child) {
    // Each step builds on the one before: attachments overwrite the position, so margins must come
    // last. Starting from the design position keeps margins from piling up over repeated layouts.
    child.ComputePosition(scaleX, scaleY);
    child.ApplyAttachments();
    child.ApplyMargins(true, true);
    child.Place(scaleX, scaleY);
  });
}

void WidgetBase::ComputePosition(float scaleX, float scaleY) {
  // Negative positions mean centring in ComputeRect and pass through unscaled; a stretched widget
  // other than a timer starts at 0.
  x = designX < 0 ? designX : (stretch != 0 && type != kTypeTimer) ? 0 : ScaleOffset(designX, scaleX);
  y = designY < 0 ? designY : (stretch != 0 && type != kTypeTimer) ? 0 : ScaleOffset(designY, scaleY);
}

int32_t WidgetBase::ScaleOffset(int32_t encoded, float scale) const {
  if (fixedPosition != 0 || encoded < 0) return encoded;
  return WithOffset(encoded, ScaleAtLeastOne(PositionOffset(encoded), scale, kOffsetMin, kOffsetMax));
}

void WidgetBase::ApplyAttachments() {
  // With both sides attached the near side wins, which fits a widget that SetSize has made full
  // width.
  if (attachLeft != 0) {
    x = 0;
  } else if (attachRight != 0) {
    x = static_cast<int32_t>(kFarEdge);
  }
  if (attachTop != 0) {
    y = 0;
  } else if (attachBottom != 0) {
    y = static_cast<int32_t>(kFarEdge);
  }
}

void WidgetBase::ApplyMargins(bool horizontal, bool vertical_) {
  // A far-edge position moves inward by the far margin: offset 0 with a right margin of 4 becomes
  // -4. Centred positions are not shifted.
  auto shift = [](int32_t encoded, int32_t nearMargin, int32_t farMargin) {
    const int64_t offset = PositionOffset(encoded);
    const int64_t moved = (static_cast<uint32_t>(encoded) & kFarEdge) != 0 ? offset - farMargin : offset + nearMargin;
    return WithOffset(encoded, std::clamp<int64_t>(moved, kOffsetMin, kOffsetMax));
  };
  if (horizontal && x >= 0) x = shift(x, marginLeft, marginRight);
  if (vertical_ && y >= 0) y = shift(y, marginTop, marginBottom);
}

PackedSize WidgetBase::OuterSize() const {
  return PackSize(Add16(width, marginLeft, marginRight), Add16(height, marginTop, marginBottom));
}

WidgetRect ComputeRect(const WidgetBase& w, int32_t parentLeft, int32_t parentTop, int32_t parentWidth,
                       int32_t parentHeight) {
  // Example for a parent starting at 10 and 200 wide with a widget of 50: centred gives a base of
  // 85, the far edge 160, the near edge 10. An offset of 25 percent then adds 50.
  auto axis = [](int32_t encoded, int32_t size, int32_t parentStart, int32_t parentExtent) {
    int64_t base = parentStart;
    if (encoded < 0) {
      base = parentStart + ((int64_t{parentExtent} - size) >> 1);
    } else if ((static_cast<uint32_t>(encoded) & WidgetBase::kFarEdge) != 0) {
      base = int64_t{parentStart} + parentExtent - size;
    }
    int64_t offset = WidgetBase::PositionOffset(encoded);
    if ((static_cast<uint32_t>(encoded) & WidgetBase::kPercent) != 0) offset = offset * parentExtent / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(base + offset, INT32_MIN, INT32_MAX));
  };
  WidgetRect r;
  // A size of 0 takes the parent's, and must be settled before the position, which depends on it.
  r.width = w.width != 0 ? w.width : parentWidth;
  r.height = w.height != 0 ? w.height : parentHeight;
  r.x = axis(w.x, r.width, parentLeft, parentWidth);
  r.y = axis(w.y, r.height, parentTop, parentHeight);
  return r;
}

} // namespace ostrellib::ui
