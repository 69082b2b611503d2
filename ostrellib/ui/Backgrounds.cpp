/*
 * Holds the colours, images and style values of widget backgrounds and paints them through a
 * Painter. Setters store a value and usually mark a bit in propertyMask; the solid and gradient
 * colours also remember the first value set as the default. A gradient is drawn as two flat bands,
 * as one-pixel lines or pixel by pixel, depending on its smooth flag and direction. A bitmap
 * background either owns its image or borrows it from the image cache, and fromCache decides how
 * the image is given up. Set and Style only store values and draw nothing here.
 */
#include "ostrellib/ui/Backgrounds.h"

#include <algorithm>
#include <cstdlib>

#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/graphic/Painter.h"

namespace ostrellib::ui {
namespace {

// Record values reach these sums unchecked: they are formed in 64 bits and
// held inside the 32-bit range when they come back.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// start + extent x percent / 100, truncating toward zero.
int32_t PercentPoint(int32_t start, int32_t end, int32_t percent) {
  // From 5 to 0 at 50 percent the offset is -250 / 100 = -2, giving 3. Percentages outside 0 to
  // 100 are allowed and land outside the span.
  return Saturate(int64_t{start} + (int64_t{end} - start) * percent / 100);
}

// Each byte of the colour (alpha included) from a toward b by num / den.
uint32_t Ramp(uint32_t a, uint32_t b, int64_t num, int64_t den) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t ca = (a >> shift) & 0xFF;
    const int64_t cb = (b >> shift) & 0xFF;
    // From 0 to 255 at 1 / 4 a byte becomes 63. Callers keep num between 0 and den, so the result
    // stays between the two bytes; a zero den returns a.
    const int64_t c = den == 0 ? ca : ca + (cb - ca) * num / den;
    out |= static_cast<uint32_t>(c & 0xFF) << shift;
  }
  return out;
}

uint32_t Average(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Bytes are averaged one by one so that no carry reaches the neighbouring channel; 0xFF and
    // 0x00 give 127.
    out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  }
  return out;
}

// The colour at p of a ramp over [start, end] run at speed / m.
uint32_t RampAt(uint32_t a, uint32_t b, int64_t p, int64_t start, int64_t end, int64_t speed, int64_t m) {
  if (p < start) return a;
  if (p > end) return b;
  // After the two tests above, p lies within [start, end], so the length cannot be negative, and
  // it is zero only when all three are equal.
  if (end == start) return a;
  // At speed 1 and m 2, a point 50 into a span of 100 counts as 25, so the colour has moved only a
  // quarter of the way.
  const int64_t s = (p - start) * speed / m;
  return Ramp(a, b, s, end - start);
}

} // namespace

// ---- SolidBackground ------------------------------------------------------------

SolidBackground::SolidBackground() {
  SetType(kTypeSolidBackground);
}

uint32_t SolidBackground::GetByteSize() const {
  return WidgetBase::GetByteSize();
}

void SolidBackground::SetColor(uint32_t colour) {
  fill = colour;
  propertyMask |= 0x80000;
  // The first colour set becomes the default for good; later calls change only the current fill.
  if (!defaultFillSet) {
    defaultFill = colour;
    defaultFillSet = 1;
  }
}

void SolidBackground::SetColor2(uint32_t colour) {
  border = colour;
  propertyMask |= 0x100000;
  if (!defaultBorderSet) {
    defaultBorder = colour;
    defaultBorderSet = 1;
  }
}

void SolidBackground::SetBorderWidth(uint16_t newWidth) {
  borderWidth = newWidth;
  propertyMask |= 0x400000;
}

void SolidBackground::Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  // No edges are asked for here, unlike in DrawBackground, which takes them from the caller's
  // mask.
  painter.FillRect(area.left, area.top, area.right, area.bottom, fill, borderWidth, border, clip, false, false, false,
                   false);
}

void SolidBackground::DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool,
                                     uint32_t edges) {
  painter.FillRect(area.left, area.top, area.right, area.bottom, fill, borderWidth, border, clip, EdgeTop(edges),
                   EdgeBottom(edges), EdgeLeft(edges), EdgeRight(edges));
}

// ---- GradientBackground ----------------------------------------------------------

GradientBackground::GradientBackground() {
  SetType(kTypeGradientBackground);
}

// Writes both colours directly, so propertyMask and the flags that guard the defaults stay as they
// are.
void GradientBackground::RestoreDefaultFill() {
  fill = defaultFill;
  fill2 = defaultFill2;
}

// Leaves propertyMask alone; StoreRecordField marks bit 0x200000 itself after calling this.
void GradientBackground::SetFill2(uint32_t colour) {
  fill2 = colour;
  if (!defaultFill2Set) {
    defaultFill2 = colour;
    defaultFill2Set = 1;
  }
}

bool GradientBackground::StoreRecordField(RecordField field, uint32_t, uint32_t a, uint32_t b) {
  switch (field) {
    case RecordField::kGradientColor:
      SetFill2(a);
      propertyMask |= 0x200000;
      return true;
    case RecordField::kGradientSmooth: smooth = a != 0 ? 1 : 0; return true;
    case RecordField::kGradientDirection:
      // The signed cast lets a record carry a negative direction: 0xFFFFFFFF becomes -1, which
      // mirrors the ramp on that axis.
      dirX = static_cast<int32_t>(a);
      dirY = static_cast<int32_t>(b);
      return true;
    case RecordField::kGradientRange:
      startPercent = static_cast<int32_t>(a);
      endPercent = static_cast<int32_t>(b);
      return true;
    default: return false;
  }
}

void GradientBackground::DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip,
                                        bool horizontal, uint32_t edges) {
  if (smooth == 0) {
    DrawBands(painter, area, clip, horizontal, edges);
    return;
  }
  // Lines serve only a ramp that runs forward along one axis. Directions (1, 1), (-1, 0) and (0,
  // -1) go to DrawPixels, which takes no edges and so draws no border. (5, 0) gives columns, (0,
  // 3) gives rows, and (0, 0) follows the caller's orientation.
  if ((dirX != 0 && (dirY != 0 || dirX < 0)) || dirY < 0) {
    DrawPixels(painter, area, clip);
  } else if (dirX > 0) {
    DrawLines(painter, area, clip, true, edges);
  } else if (dirY > 0) {
    DrawLines(painter, area, clip, false, edges);
  } else {
    DrawLines(painter, area, clip, horizontal, edges);
  }
}

void GradientBackground::DrawBands(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool horizontal,
                                   uint32_t edges) {
  // The side where the two bands meet is passed as false in both calls, so no border is requested
  // across the middle. For an odd extent the second band is the larger: 0 to 5 splits at 2.
  const bool t = EdgeTop(edges), b = EdgeBottom(edges), l = EdgeLeft(edges), r = EdgeRight(edges);
  if (!horizontal) {
    const int32_t mid = Saturate(int64_t{area.top} + (int64_t{area.bottom} - area.top) / 2);
    painter.FillRect(area.left, area.top, area.right, mid, fill, borderWidth, border, clip, t, false, l, r);
    painter.FillRect(area.left, mid, area.right, area.bottom, fill2, borderWidth, border, clip, false, b, l, r);
  } else {
    const int32_t mid = Saturate(int64_t{area.left} + (int64_t{area.right} - area.left) / 2);
    painter.FillRect(area.left, area.top, mid, area.bottom, fill, borderWidth, border, clip, t, b, l, false);
    painter.FillRect(mid, area.top, area.right, area.bottom, fill2, borderWidth, border, clip, t, b, false, r);
  }
}

void GradientBackground::DrawLines(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool alongX,
                                   uint32_t edges) {
  const bool t = EdgeTop(edges), b = EdgeBottom(edges), l = EdgeLeft(edges), r = EdgeRight(edges);
  if (!alongX) {
    // Three stretches follow one another: plain fill up to start, the ramp, then plain fill2 from
    // end on. With equal percentages the ramp loop does not run and the two colours meet directly.
    const int32_t start = PercentPoint(area.top, area.bottom, startPercent);
    const int32_t end = PercentPoint(area.top, area.bottom, endPercent);
    if (start > area.top) {
      painter.FillRect(area.left, area.top, area.right, start, fill, borderWidth, border, clip, t, false, l, r);
    }
    // Lines outside the clip draw nothing: only those inside are visited.
    const int64_t first = std::max<int64_t>(start, clip.top);
    const int64_t last = std::min<int64_t>(end, clip.bottom);
    for (int64_t yy = first; yy < last; ++yy) {
      const int32_t line = static_cast<int32_t>(yy);
      const bool nearTop = t && yy < int64_t{area.top} + borderWidth;
      const bool nearBottom = b && yy >= int64_t{area.bottom} - borderWidth;
      // The ramp is measured from start and not from the first visible line, so clipping does not
      // shift the colours. Over a span of 4, the lines stand at 0, 1/4, 2/4 and 3/4, and full
      // fill2 begins at end.
      painter.FillRect(area.left, line, area.right, line + 1, Ramp(fill, fill2, yy - start, int64_t{end} - start),
                       borderWidth, border, clip, nearTop, nearBottom, l, r);
    }
    if (end < area.bottom) {
      painter.FillRect(area.left, end, area.right, area.bottom, fill2, borderWidth, border, clip, false, b, l, r);
    }
  } else {
    // The same three stretches as above with the axes exchanged: left and right edges now depend
    // on the column, while top and bottom go to every column.
    const int32_t start = PercentPoint(area.left, area.right, startPercent);
    const int32_t end = PercentPoint(area.left, area.right, endPercent);
    if (start > area.left) {
      painter.FillRect(area.left, area.top, start, area.bottom, fill, borderWidth, border, clip, t, b, l, false);
    }
    const int64_t first = std::max<int64_t>(start, clip.left);
    const int64_t last = std::min<int64_t>(end, clip.right);
    for (int64_t xx = first; xx < last; ++xx) {
      const int32_t column = static_cast<int32_t>(xx);
      const bool nearLeft = l && xx < int64_t{area.left} + borderWidth;
      const bool nearRight = r && xx >= int64_t{area.right} - borderWidth;
      painter.FillRect(column, area.top, column + 1, area.bottom, Ramp(fill, fill2, xx - start, int64_t{end} - start),
                       borderWidth, border, clip, t, b, nearLeft, nearRight);
    }
    if (end < area.right) {
      painter.FillRect(end, area.top, area.right, area.bottom, fill2, borderWidth, border, clip, t, b, false, r);
    }
  }
}

void GradientBackground::DrawPixels(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  // Widened before taking the absolute value, since that of INT32_MIN does not fit in 32 bits.
  const int64_t ax = std::llabs(int64_t{dirX});
  const int64_t ay = std::llabs(int64_t{dirY});
  // The longer component runs its ramp at full speed and the other in proportion: for (2, 1) the
  // vertical ramp advances at half speed. m is not zero, because DrawBackground sends no (0, 0)
  // direction here.
  const int64_t m = std::max(ax, ay);
  const int64_t startX = PercentPoint(area.left, area.right, startPercent);
  const int64_t endX = PercentPoint(area.left, area.right, endPercent);
  const int64_t startY = PercentPoint(area.top, area.bottom, startPercent);
  const int64_t endY = PercentPoint(area.top, area.bottom, endPercent);
  // Visit the written pixels (x', y') that the clip lets through; a mirrored
  // axis reads its colour from the opposite side of the area.
  const int64_t x0 = std::max<int64_t>(area.left, clip.left), x1 = std::min<int64_t>(area.right, clip.right);
  const int64_t y0 = std::max<int64_t>(area.top, clip.top), y1 = std::min<int64_t>(area.bottom, clip.bottom);
  for (int64_t wy = y0; wy < y1; ++wy) {
    // With top 10 and bottom 20, row 10 takes the colour of row 19 and row 19 that of row 10.
    const int64_t py = dirY < 0 ? int64_t{area.top} + area.bottom - 1 - wy : wy;
    // The vertical colour depends only on the row, so it is worked out once outside the inner
    // loop.
    const uint32_t v = RampAt(fill, fill2, py, startY, endY, ay, m);
    for (int64_t wx = x0; wx < x1; ++wx) {
      const int64_t px = dirX < 0 ? int64_t{area.left} + area.right - 1 - wx : wx;
      const uint32_t h = RampAt(fill, fill2, px, startX, endX, ax, m);
      // An axis with no direction has no say in the colour; a slanted direction blends both ramps
      // equally.
      const uint32_t colour = dirX == 0 ? v : dirY == 0 ? h : Average(h, v);
      painter.PutPixel(static_cast<int32_t>(wx), static_cast<int32_t>(wy), colour, clip);
    }
  }
}

// ---- BitmapBackground ----------------------------------------------------------------

BitmapBackground::BitmapBackground() {
  SetType(kTypeBitmapBackground);
}

BitmapBackground::~BitmapBackground() {
  ReleaseImage();
}

// Clearing the pointer at the end makes a second call harmless, which the destructor relies on.
// fromCache keeps its old value and has meaning only while image is set.
void BitmapBackground::ReleaseImage() {
  if (image == nullptr) return;
  if (fromCache != 0) {
    if (graphic::ImageCache* cache = graphic::CurrentImageCache()) cache->Release(image);
  } else {
    delete image;  // its destructor frees its buffers
  }
  image = nullptr;
}

uint32_t BitmapBackground::GetByteSize() const {
  uint64_t size = WidgetBase::GetByteSize();
  if (name) size += sizeof(Astring) + name->Capacity();
  // An image borrowed from the cache is not counted as this background's memory. The sum is formed
  // in 64 bits and held at UINT32_MAX.
  if (image != nullptr && fromCache == 0) size += image->Compact();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

void BitmapBackground::SetBitmapName(const char* newName, bool localised) {
  if (!name) name = std::make_unique<Astring>();
  *name = newName != nullptr ? newName : "";
  // The image belonged to the old name; dropping it lets LoadDue report that the new name still
  // has to be loaded. A null name is stored as an empty one.
  ReleaseImage();
  propertyMask |= 0x80;
  if (localised) localisedMask |= 0x0002;
}

void BitmapBackground::SetBitmapImage(Image* newImage) {
  // Setting the same image again must stop here, since ReleaseImage would give up the very image
  // about to be stored.
  if (newImage == image) return;
  ReleaseImage();
  image = newImage;
  // Who frees the image follows from where it lives: an image of the cache
  // goes back to the cache, any other is this background's own. A stale flag
  // would leak an own image or free one the cache still hands out.
  graphic::ImageCache* cache = graphic::CurrentImageCache();
  fromCache = image != nullptr && cache != nullptr && cache->Holds(image) ? 1 : 0;
}

bool BitmapBackground::LoadDue() const {
  // A name of four characters or fewer never triggers a load, and an image already present blocks
  // one.
  return name && name->Length() >= 5 && image == nullptr;
}

bool BitmapBackground::LoadByName(uint32_t qualifier) {
  graphic::ImageCache* cache = graphic::CurrentImageCache();
  if (!LoadDue() || cache == nullptr) return false;
  image = cache->GetByName(name->c_str(), qualifier);
  // After a miss image stays null, so the load is still due and a later call asks the cache again.
  if (image == nullptr) return false;
  // Marks the image as borrowed so that ReleaseImage returns it to the cache and does not delete
  // it.
  fromCache = 1;
  return true;
}

void BitmapBackground::DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool,
                                      uint32_t) {
  // Only the area's top left corner is used: the bitmap is not fitted to the area, and clip alone
  // is passed to limit it.
  painter.DrawBitmap(area.left, area.top, image, clip);
}

// ---- Set and Style ----------------------------------------------------------------------

Set::Set() = default;

uint32_t Set::GetByteSize() const { return WidgetBase::GetByteSize(); }

// Uses the same mask bits as SolidBackground for colour, second colour and border width, but keeps
// no defaults.
void Set::SetColor(uint32_t colour) {
  colour_ = colour;
  propertyMask |= 0x80000;
}

void Set::SetColor2(uint32_t colour) {
  colour2_ = colour;
  propertyMask |= 0x100000;
}

void Set::SetBorderWidth(uint16_t newWidth) {
  borderWidth_ = newWidth;
  propertyMask |= 0x400000;
}

void Set::SetPressedFont(uint32_t newFont) {
  pressedFont_ = newFont;
  propertyMask |= 0x1000;
}

void Set::SetDisabledFont(uint32_t newFont) {
  disabledFont_ = newFont;
  propertyMask |= 0x800000;
}

Style::Style() = default;

uint32_t Style::GetByteSize() const { return WidgetBase::GetByteSize(); }

bool Style::StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t) {
  if (field == RecordField::kStyleFlag) {
    // Only the low byte is kept, so 0x100 is stored as 0.
    flag = static_cast<uint8_t>(a);
    return true;
  }
  if (field != RecordField::kStyleField) return false;
  for (size_t i = 0; i < std::size(kFieldBits); ++i) {
    // A value's place in fields_ is the place of its property bit in kFieldBits, so the two must
    // stay in step. An unlisted bit stores nothing and returns false.
    if (kFieldBits[i] == which) {
      fields_[i] = a;
      return true;
    }
  }
  return false;
}

uint32_t Style::Field(uint32_t propertyBit) const {
  for (size_t i = 0; i < std::size(kFieldBits); ++i) {
    if (kFieldBits[i] == propertyBit) return fields_[i];
  }
  // An unlisted bit reads as 0, which a caller cannot tell from a stored 0.
  return 0;
}

} // namespace ostrellib::ui
