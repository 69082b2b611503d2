// The map marks drawn with an icon: favourites, points of interest, traffic
// events and signs, and street and line names with their road icons.
// A bitmap mark's icon comes from the image cache and goes back to it when
// it is replaced or the mark is destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "ostrellib/favorites/FavRecord.h"
#include "ostrellib/ui/LineLabelEntries.h"
#include "ostrellib/ui/MapMark.h"

class Image;

namespace ostrellib::favorites {
class FavCat;
}

namespace ostrellib::ui {

class AmsBitmapBlok : public AmsBlok {
public:
  AmsBitmapBlok(uint8_t level, uint16_t flags) : AmsBlok(level, flags) {}
  ~AmsBitmapBlok() override;

  // Without an icon the anchor stays at (0, 0).
  void SetAnchor(uint32_t alignment) override;
  // Without an icon only the screen point is tested.
  bool FitsWithin(const ScreenRect& area, const ScreenRect& view) const override;
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;
  // Stores the icon, giving a different previous one back to the cache.
  virtual void SetBitmap(Image* image);

  Image* Bitmap() const { return bitmap_; }
  int32_t IconWidth() const;
  int32_t IconHeight() const;

protected:
  void BoxSize(int32_t& width, int32_t& height) const override;

  Image* bitmap_ = nullptr;
};

class AmsBitmapTextBlok : public AmsBitmapBlok, public TextMarkInfo {
public:
  AmsBitmapTextBlok(uint8_t level, uint16_t flags, const char16_t* text, uint32_t length)
      : AmsBitmapBlok(level, flags), TextMarkInfo(text, length) {}
  void SetAnchor(uint32_t alignment) override { AmsBlok::SetAnchor(alignment); }
  bool FitsWithin(const ScreenRect& area, const ScreenRect& view) const override {
    return AmsBlok::FitsWithin(area, view);
  }
};

// A favourite on the map.
class AfavBlock : public AmsBitmapBlok {
public:
  static constexpr uint8_t kLevel = 66;
  static constexpr uint32_t kByteSize = 168;
  static constexpr uint32_t kNoMarkId = 0xFFFFFFFF;

  AfavBlock(uint32_t favouriteId, ostrellib::favorites::FavCat* category);
  uint32_t GetByteSize() const override { return kByteSize; }
  void Activate() override;
  const char* GetDisplayName() override { return ""; }
  // (category number << 24) | low 24 bits of the favourite's id, read from
  // the category; kNoMarkId when it cannot be read.
  uint32_t GetMarkId() override;
  // The favourite's name; null (after opening the no-favourite screen) when
  // it cannot be read.
  const char* GetDescription() override;
  // The mark id from the category and id the mark was made with; 0 without
  // a category.
  uint32_t FavouriteKey() const;

  uint32_t FavouriteId() const { return favouriteId_; }
  ostrellib::favorites::FavCat* Category() const { return category_; }

private:
  bool ReadRecord();

  ostrellib::favorites::FavCat* category_;
  uint32_t favouriteId_;
  ostrellib::favorites::FavRecord record_;
  std::string description_;
};

// Asked for the names of points of interest: the map's POI name service of
// the embedding application.
class PoiNameService {
public:
  virtual ~PoiNameService() = default;
  // The name of the point of interest of the element in the map of the tag;
  // false when it has none.
  virtual bool PoiName(uint32_t mapTag, const AesBlok& source, std::string& name) = 0;
};
PoiNameService* CurrentPoiNameService();
void SetPoiNameService(PoiNameService* service);

// A point of interest's icon; its margins let it overlap others by a fifth.
class ApoiBlok : public AmsBitmapBlok {
public:
  static constexpr uint32_t kByteSize = 240;

  ApoiBlok(uint8_t level, AesBlok* source) : AmsBitmapBlok(level, kMarkPoint | kMarkPoi), source_(source) {}
  AesBlok* GetSource() const override { return source_; }
  AesBlok* GetPlacedEntry() const override { return source_; }
  uint32_t GetByteSize() const override { return kByteSize; }
  void Activate() override;
  const char* GetDescription() override;
  void SetBitmap(Image* image) override;

private:
  AesBlok* source_;
  std::string description_;
};

// A traffic event: its icon with the text beside it.
class AtmcBlok : public AmsBitmapTextBlok {
public:
  static constexpr uint8_t kLevel = 64;
  static constexpr uint32_t kByteSize = 88;

  AtmcBlok(const char16_t* text, uint32_t length, AesBlok* source, int32_t eventCode);
  // Anchored on the icon alone.
  void SetAnchor(uint32_t alignment) override;
  AesBlok* GetSource() const override { return source_; }
  uint32_t GetByteSize() const override { return kByteSize; }
  void Activate() override;
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;
  // The event's text ("" for an unknown code).
  const char* GetDescription() override;
  int32_t EventCode() const { return eventCode_; }

protected:
  void BoxSize(int32_t& width, int32_t& height) const override;

private:
  AesBlok* source_;
  int32_t eventCode_;
  std::string description_;
};

// A traffic sign (a dimension or weight limit): its text over its icon.
class TrafficSign : public AmsBitmapTextBlok {
public:
  static constexpr uint8_t kLevel = 66;
  static constexpr uint32_t kByteSize = 92;

  TrafficSign(const char16_t* text, uint32_t length, int32_t kind, int32_t value, AesBlok* source);
  AesBlok* GetSource() const override { return source_; }
  AesBlok* GetPlacedEntry() const override { return source_; }
  uint32_t GetByteSize() const override { return kByteSize; }
  void Activate() override;
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;
  // Kinds 1-3 (height, width, length limits in millimetres) as a length,
  // kind 4 (a weight limit in kilograms) as a weight, in the process-wide
  // units; null for any other kind.
  const char* GetDescription() override;
  int32_t Kind() const { return kind_; }
  int32_t Value() const { return value_; }

protected:
  void BoxSize(int32_t& width, int32_t& height) const override;

private:
  int32_t kind_;
  int32_t value_;
  AesBlok* source_;
  std::string description_;
};

// The text through the loaded translation catalogue; itself when none is
// loaded or it has no translation.
const char* Translated(const char* text);

// The process-wide units setting of the texts marks describe themselves
// with: metric (the default) or imperial.
bool ImperialUnits();
void SetImperialUnits(bool imperial);

// A street's name with its road icon below it, placed along the road's entries.
class AstreetBlok : public LineLabelMark<AmsBitmapTextBlok> {
public:
  AstreetBlok(uint8_t level, const char16_t* text, uint32_t length, uint32_t id)
      : LineLabelMark(id, level, uint16_t{0}, text, length) {}
  uint32_t GetByteSize() const override { return sizeof(*this) + TextBytes(); }
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
  void Draw(ostrellib::graphic::Painter* painter, uint32_t drawContext, int32_t x, int32_t y,
            const ScreenRect& clip) override;
protected:
  void BoxSize(int32_t& width, int32_t& height) const override;
  // Measures in the font and aligns on the icon's bottom centre, or the
  // text's centre without an icon.
  void MeasureAndAnchor(ostrellib::graphic::Painter* painter, uint32_t withFont, uint32_t context);
};

// The name of a water or contour line, with the style's line label icon.
class AwaterElevationLine : public AstreetBlok {
public:
  using AstreetBlok::AstreetBlok;
  void Measure(ostrellib::graphic::Painter* painter, const MapStyle& style, uint32_t context) override;
};

}  // namespace ostrellib::ui
