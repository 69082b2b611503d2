// The map marks drawn as text alone: road-number shields, names of cities
// and regions (laid out by the painter), house numbers and elevation points.
#pragma once

#include <cstdint>

#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/LineLabelEntries.h"
#include "ostrellib/ui/MapMark.h"

namespace ostrellib::ui {

struct ShieldStyle;

class AmsTextBlok : public AmsBlok, public TextMarkInfo {
public:
  AmsTextBlok(uint8_t level, uint16_t flags, const char16_t* text, uint32_t length)
      : AmsBlok(level, flags), TextMarkInfo(text, length) {}

protected:
  void BoxSize(int32_t& width, int32_t& height) const override {
    width = textWidth;
    height = textHeight;
  }
};

// A road number in a framed box, placed along the road's entries.
class AshieldBlok : public LineLabelMark<AmsTextBlok> {
public:
  AshieldBlok(uint8_t level, const char16_t* text, uint32_t length, uint32_t id, const ShieldStyle* style)
      : LineLabelMark(id, level, uint16_t{0}, text, length), style_(style) {}
  uint32_t GetByteSize() const override { return sizeof(*this) + TextBytes(); }
  // Measures in the style's font (the mark stores none).
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;

protected:
  void BoxSize(int32_t& width, int32_t& height) const override;

private:
  const ShieldStyle* style_;
};

// A name laid out by the painter in the fonts of a class of the style: the
// source element's sub-class picks the class; one outside the style's
// tables measures nothing.
class LaidOutNameMark : public AmsTextBlok {
public:
  LaidOutNameMark(uint8_t level, uint16_t flags, const char16_t* text, uint32_t length, AesBlok* source)
      : AmsTextBlok(level, flags, text, length), source_(source) {}
  AesBlok* GetSource() const override { return source_; }
  AesBlok* GetPlacedEntry() const override { return source_; }
  uint32_t GetByteSize() const override { return sizeof(*this) + TextBytes(); }
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;

protected:
  void LayOut(ostrellib::graphic::Painter* painter, const uint32_t* fonts, const uint32_t* layoutWords,
              uint32_t classCount, uint32_t context);

private:
  AesBlok* source_;
  ostrellib::graphic::TextLayoutRecord layout_;
};

class AcityBlok : public LaidOutNameMark {
public:
  AcityBlok(uint8_t level, const char16_t* text, uint32_t length, AesBlok* source)
      : LaidOutNameMark(level, kMarkPoint | kMarkTurnsWithMap, text, length, source) {}
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
};

class AlandBlok : public LaidOutNameMark {
public:
  AlandBlok(uint8_t level, const char16_t* text, uint32_t length, AesBlok* source)
      : LaidOutNameMark(level, kMarkPoint, text, length, source) {}
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
};

// A plain text in one font of the style, centred on its screen point.
class PlainTextMark : public AmsTextBlok {
public:
  PlainTextMark(uint8_t level, const char16_t* text, uint32_t length, AesBlok* source)
      : AmsTextBlok(level, kMarkPoint, text, length), source_(source) {}
  AesBlok* GetSource() const override { return source_; }
  AesBlok* GetPlacedEntry() const override { return source_; }
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;

protected:
  void MeasureIn(ostrellib::graphic::Painter* painter, uint32_t withFont, uint32_t context);

private:
  AesBlok* source_;
};

class AaddrBlok : public PlainTextMark {
public:
  using PlainTextMark::PlainTextMark;
  uint32_t GetByteSize() const override { return sizeof(*this) + TextBytes(); }
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
};

class ElevationPointTitle : public PlainTextMark {
public:
  using PlainTextMark::PlainTextMark;
  uint32_t GetByteSize() const override { return sizeof(*this); }
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
};

}  // namespace ostrellib::ui
