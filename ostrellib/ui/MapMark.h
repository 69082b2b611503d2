// A map mark: an item drawn over the map (an icon, a label, a traffic event,
// a road shield). Each mark has a geographic anchor, a box on the screen, a
// level (its drawing priority: lower levels are placed first and win
// overlaps) and measures and draws itself through the Painter. The mark
// layer owns marks; display entries and line labels only point at them.
//
// Threads: the engine's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ostrellib/core/Aseznam.h"
#include "ostrellib/geomath/GeoPoint.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/graphic/ScreenRect.h"

namespace ostrellib::ui {

class AesBlok;
struct MapStyle;

// Mark flags.
inline constexpr uint16_t kMarkPoint = 0x0001;         // kept with the layer's point marks, else a line label
inline constexpr uint16_t kMarkTurnsWithMap = 0x0008;  // heading follows the map's rotation
inline constexpr uint16_t kMarkShown = 0x0010;         // placed and drawn in the current frame
inline constexpr uint16_t kMarkTraffic = 0x0020;
inline constexpr uint16_t kMarkNickname = 0x0040;      // its display name is "nickname"
inline constexpr uint16_t kMarkLinked = 0x0100;        // in the layer's ordered list
inline constexpr uint16_t kMarkTrafficEvent = 0x0200;
inline constexpr uint16_t kMarkPoi = 0x0800;           // point of interest or favourite
inline constexpr uint16_t kMarkFavourite = 0x2000;
inline constexpr uint16_t kMarkTrafficSign = 0x4000;

// Alignments of SetAnchor: the box point that sits on the screen point.
inline constexpr uint32_t kAlignCentre = 4;
inline constexpr uint32_t kAlignBottomCentre = 7;

// Levels from this one up are owned but never ordered, placed or drawn.
inline constexpr uint8_t kUnorderedLevel = 128;

class AmsBlok : public Aprvek {
public:
  AmsBlok(uint8_t level, uint16_t flags);
  ~AmsBlok() override;

  // Places the anchor by an alignment 0..8 (row = alignment / 3, column =
  // alignment % 3 of the box point that sits on the screen point).
  virtual void SetAnchor(uint32_t alignment);
  virtual uint32_t GetId() const { return 0; }
  virtual AesBlok* GetSource() const { return nullptr; }
  virtual AesBlok* GetPlacedEntry() const { return nullptr; }
  virtual void SetPlacedEntry(AesBlok*) {}
  // The screen point lies inside view and the whole box inside area.
  virtual bool FitsWithin(const ScreenRect& area, const ScreenRect& view) const;
  virtual bool HitTest(int32_t x, int32_t y) const;
  virtual void GetBox(ScreenRect& out) const;
  virtual uint32_t GetByteSize() const { return sizeof(*this); }
  // The display entries of a line label.
  virtual bool HasEntries() const { return false; }
  virtual uint32_t GetEntryCount() const { return 0; }
  virtual AesBlok* GetEntry(uint32_t) const { return nullptr; }
  virtual void AddEntry(AesBlok*) {}
  virtual void RemoveEntry(AesBlok*) {}
  virtual void IncShownEntries() {}
  virtual void DecShownEntries() {}
  virtual bool HasShownEntries() const { return false; }
  // Opens the mark's detail screen through the process-wide switcher.
  virtual void Activate() {}
  // "nickname", the name of the source's map, or "".
  virtual const char* GetDisplayName();
  virtual uint32_t GetMarkId() { return GetId(); }
  virtual void Measure(ostrellib::graphic::Painter*, const MapStyle&, uint32_t) {}
  // x, y is the box's top-left corner.
  virtual void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
                    const ScreenRect& clip) = 0;
  // A UTF-8 description, or null.
  virtual const char* GetDescription() { return nullptr; }

  bool IsPointMark() const { return (flags & kMarkPoint) != 0; }
  bool IsLinked() const { return (flags & kMarkLinked) != 0; }
  AmsBlok* NextMark() const { return static_cast<AmsBlok*>(Next()); }
  AmsBlok* PrevMark() const { return static_cast<AmsBlok*>(Prev()); }

  uint8_t level;
  uint16_t flags;
  GeoPoint geoPosition;
  int16_t anchorX = 0;
  int16_t anchorY = 0;
  uint16_t heading = 0;
  int8_t marginX = 5;
  int8_t marginY = 5;
  int16_t screenX = 0;
  int16_t screenY = 0;
  // Set by the layer when it links the mark; it ascends along the layer's
  // ordered list, so placement can tell which marks come before a mark.
  uint64_t placementOrder = 0;

protected:
  // The box's width and height by the class's layout.
  virtual void BoxSize(int32_t& width, int32_t& height) const = 0;
  // The anchor rule for a box of width x height.
  void AnchorBox(uint32_t alignment, int32_t width, int32_t height);

  std::string name_;
};

// The label text of a mark: UTF-16, at most 255 code units (its length is a
// byte); a longer text is cut.
class TextMarkInfo {
public:
  static constexpr uint32_t kMaxLength = 255;

  TextMarkInfo(const char16_t* text, uint32_t length);
  virtual ~TextMarkInfo();
  TextMarkInfo(const TextMarkInfo&) = delete;
  TextMarkInfo& operator=(const TextMarkInfo&) = delete;

  const char16_t* Text() const { return text_.get(); }
  uint8_t TextLength() const { return textLength_; }
  bool HasText() const { return text_ != nullptr; }
  // The extra bytes a label with its own text reports: 2 x (length + 1).
  uint32_t TextBytes() const { return text_ ? 2 * (uint32_t{textLength_} + 1) : 0; }

  uint16_t textWidth = 0;
  uint16_t textHeight = 0;
  int16_t textOffsetY = 0;
  uint32_t font = 0;

protected:
  // Measures the text in `font` (stored first); false leaves the sizes.
  bool MeasureWith(ostrellib::graphic::Painter* painter, uint32_t withFont, uint32_t flag, uint32_t context);
  void DrawTextAt(ostrellib::graphic::Painter* painter, int32_t x, int32_t y, uint32_t withFont,
                  const ScreenRect& clip) const;

private:
  std::unique_ptr<char16_t[]> text_;
  uint8_t textLength_ = 0;
};

}  // namespace ostrellib::ui
