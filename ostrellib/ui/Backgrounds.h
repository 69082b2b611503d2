// The background widgets that paint a widget's face (a widget holds up to
// three: normal, pressed, disabled) and the two property holders with the same
// colour interface:
//   SolidBackground (type 32)     one colour with an optional border;
//   GradientBackground (type 33)  two colours, as two bands or a gradient;
//   BitmapBackground (type 31)    a picture, usually from the image cache;
//   Set (type 5), Style (type 15) colours, fonts and style fields kept for
//                                 the widgets that read them.
// All paint through the Painter's FillRect, DrawBitmap and PutPixel.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {

// Edge flags packed in a u32: byte 0 left, 1 right, 2 top, 3 bottom.
inline bool EdgeLeft(uint32_t edges) { return (edges & 0xFF) != 0; }
inline bool EdgeRight(uint32_t edges) { return ((edges >> 8) & 0xFF) != 0; }
inline bool EdgeTop(uint32_t edges) { return ((edges >> 16) & 0xFF) != 0; }
inline bool EdgeBottom(uint32_t edges) { return ((edges >> 24) & 0xFF) != 0; }

class Background : public WidgetBase {
public:
  void ApplyTypeDefaults() override { flags |= kShown; }
  uint32_t GetByteSize() const override { return OwnSize(); }
  // Paints the area; `horizontal` is the owner's orientation.
  virtual void DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool horizontal,
                              uint32_t edges) = 0;
  virtual void RestoreDefaultFill() {}
  virtual uint32_t GetDefaultFill() const { return 0; }
  virtual void RestoreDefaultBorder() {}
  virtual uint32_t GetDefaultBorder() const { return 0; }

  uint8_t pooled = 0;  // belongs to the engine's shared-background pool

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }
};

class SolidBackground : public Background {
public:
  SolidBackground();
  uint32_t GetByteSize() const override;
  void SetColor(uint32_t colour) override;
  void SetColor2(uint32_t colour) override;
  uint32_t GetColor() const override { return fill; }
  uint32_t GetColor2() const override { return border; }
  uint16_t GetBorderWidth() const override { return borderWidth; }
  void SetBorderWidth(uint16_t newWidth) override;
  void Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) override;
  void DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool horizontal,
                      uint32_t edges) override;
  void RestoreDefaultFill() override { fill = defaultFill; }
  uint32_t GetDefaultFill() const override { return defaultFill; }
  void RestoreDefaultBorder() override { border = defaultBorder; }
  uint32_t GetDefaultBorder() const override { return defaultBorder; }

  uint32_t fill = 0;
  uint32_t border = 0;
  uint16_t borderWidth = 0;
  uint32_t defaultFill = 0;
  uint32_t defaultBorder = 0;
  uint8_t defaultFillSet = 0;
  uint8_t defaultBorderSet = 0;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }
};

class GradientBackground : public SolidBackground {
public:
  GradientBackground();
  uint32_t GetByteSize() const override { return OwnSize(); }
  void DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool horizontal,
                      uint32_t edges) override;
  void RestoreDefaultFill() override;
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;
  uint32_t GetGradientColor() const override { return fill2; }
  // The second colour; the first ever set is kept as its default.
  void SetFill2(uint32_t colour);

  uint32_t fill2 = 0;
  uint8_t smooth = 0;
  int32_t dirX = 0;
  int32_t dirY = 0;
  uint32_t defaultFill2 = 0;
  uint8_t defaultFill2Set = 0;
  int32_t startPercent = 0;
  int32_t endPercent = 100;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  void DrawBands(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool horizontal, uint32_t edges);
  void DrawLines(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool alongX, uint32_t edges);
  void DrawPixels(Painter& painter, const ScreenRect& area, const ScreenRect& clip);
};

class BitmapBackground : public Background {
public:
  BitmapBackground();
  ~BitmapBackground() override;
  uint32_t GetByteSize() const override;
  void SetBitmapName(const char* newName, bool localised) override;
  void SetBitmapImage(Image* newImage) override;
  const char* GetBitmapName() const override { return name ? name->c_str() : nullptr; }
  Image* GetStateImage() const override { return image; }
  Astring* GetBitmapNameHolder() const override { return name.get(); }
  void DrawBackground(Painter& painter, const ScreenRect& area, const ScreenRect& clip, bool horizontal,
                      uint32_t edges) override;
  // A load is due: a name of at least 5 characters and no image.
  bool LoadDue() const;
  // When a load is due, takes the named image from the image cache (the
  // container named by `qualifier`); true when it did.
  bool LoadByName(uint32_t qualifier);

  Image* image = nullptr;
  std::unique_ptr<Astring> name;
  uint8_t fromCache = 0;  // the image belongs to the image cache (released there, never deleted here)

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  void ReleaseImage();
};

class Set : public WidgetBase {
public:
  Set();
  uint32_t GetByteSize() const override;
  void SetColor(uint32_t colour) override;
  void SetColor2(uint32_t colour) override;
  uint32_t GetColor() const override { return colour_; }
  uint32_t GetColor2() const override { return colour2_; }
  uint16_t GetBorderWidth() const override { return borderWidth_; }
  void SetBorderWidth(uint16_t newWidth) override;
  void SetPressedFont(uint32_t newFont) override;
  uint32_t GetPressedFont() const override { return pressedFont_; }
  void SetDisabledFont(uint32_t newFont) override;
  uint32_t GetDisabledFont() const override { return disabledFont_; }

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  uint32_t colour_ = 0;
  uint32_t colour2_ = 0;
  uint16_t borderWidth_ = 0;
  uint32_t pressedFont_ = 0;
  uint32_t disabledFont_ = 0;
};

class Style : public WidgetBase {
public:
  Style();
  uint32_t GetByteSize() const override;
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;
  // The style's fields by the record's property bit (0 when never set).
  uint32_t Field(uint32_t propertyBit) const;

  uint8_t flag = 0;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  // One field per property bit a type-15 record may carry.
  static constexpr uint32_t kFieldBits[7] = {0x2000, 0x4000, 0x8000, 0x20000, 0x40000, 0x80000, 0x100000};
  uint32_t fields_[7] = {};
};

} // namespace ostrellib::ui
