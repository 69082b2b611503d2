// Containers: widgets that lay their children out in three passes (measure,
// arrange, place) with a strategy each subclass supplies:
//   VerticalBox (type 29)    children stacked top to bottom;
//   HorizontalBox (type 30)  children side by side;
//   TableLayout (type 34)    a grid of rows x columns whose cells take the
//                            first child's size, optionally completed with
//                            generated cells.
// Free space (the box's size less its content) is shared evenly between the
// stretching children; the pixels the even share leaves over go one by one to
// the first stretching children, or with `centre` become a start offset of
// half their amount.
//
// Sizes are 16-bit pairs as in the widget base; differences are taken in 16
// bits. Children resolve through the current widget lookup.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>

#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {

// A width and height pair of the layout's arithmetic.
struct Extent {
  int32_t width = 0;
  int32_t height = 0;
};

class Container : public WidgetBase {
public:
  void ApplyTypeDefaults() override { flags |= kShown | kHasChildren; }
  bool CopyFrom(uint32_t newId, const WidgetBase& source) override;
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;
  void Measure(PackedSize* out, float scaleX, float scaleY) override;
  void Arrange() override;
  void Place(float scaleX, float scaleY) override;

  // A child that takes a share of free space: it stretches without keepSize.
  static bool Stretches(const WidgetBase& child) { return child.stretch != 0 && child.keepSize == 0; }

  uint32_t stretchCount = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  uint8_t centre = 0;

protected:
  virtual void AddToContent(Extent& content, PackedSize child) = 0;
  virtual Extent ShareOfFreeSpace() = 0;
  virtual Extent Leftover() = 0;
  virtual PackedSize ChildSize(const WidgetBase& child, Extent extra) = 0;
  virtual void Advance(int32_t& px, int32_t& py, PackedSize childOuter) = 0;
  virtual void StartPosition(int32_t& px, int32_t& py);
  virtual void TakeLeftoverStep(Extent& leftover, Extent& step);
  virtual void PlaceChild(WidgetBase& child, int32_t px, int32_t py);
  virtual void FinishPlacing(int32_t& px, int32_t& py, WidgetBase* lastChild, float scaleX, float scaleY);
  uint32_t OwnSize() const override { return sizeof(*this); }
};

// A box stacks its children along one axis (vertical or horizontal).
class Box : public Container {
protected:
  explicit Box(bool stacksVertically);
  void AddToContent(Extent& content, PackedSize child) override;
  Extent ShareOfFreeSpace() override;
  Extent Leftover() override;
  PackedSize ChildSize(const WidgetBase& child, Extent extra) override;
  void Advance(int32_t& px, int32_t& py, PackedSize childOuter) override;
  void PlaceChild(WidgetBase& child, int32_t px, int32_t py) override;
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  // Whether the child takes the box's whole cross axis (and a position on it).
  static bool FillsCrossAxis(const WidgetBase& child);
  // The free space along the stacking axis (16-bit difference).
  int32_t FreeSpace() const;

  bool vertical_;
};

class VerticalBox : public Box {
public:
  VerticalBox();
};

class HorizontalBox : public Box {
public:
  HorizontalBox();
};

class TableLayout : public Container {
public:
  // Generated cells stop when the table holds this many children: a record's
  // rows x columns can ask for billions.
  static constexpr uint32_t kMaxCells = 4096;
  // The widget whose bitmap every generated cell shows.
  static constexpr uint32_t kCellBitmapWidget = 0x264F94A8;
  // The shared background of generated cells.
  static constexpr uint32_t kCellBackground = 0x87D9FBC0;

  TableLayout();
  bool CopySettings(const WidgetBase& source) override;
  bool CopyFrom(uint32_t newId, const WidgetBase& source) override;
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;

  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t rowIndex = 0;
  uint32_t columnIndex = 0;
  uint8_t gridFull = 0;
  uint8_t fillGrid = 0;

protected:
  void AddToContent(Extent& content, PackedSize child) override;
  Extent ShareOfFreeSpace() override;
  Extent Leftover() override;
  PackedSize ChildSize(const WidgetBase& child, Extent extra) override;
  void Advance(int32_t& px, int32_t& py, PackedSize childOuter) override;
  void StartPosition(int32_t& px, int32_t& py) override;
  void TakeLeftoverStep(Extent& leftover, Extent& step) override;
  void FinishPlacing(int32_t& px, int32_t& py, WidgetBase* lastChild, float scaleX, float scaleY) override;
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  // A new cell shaped like `model` with its picture child; null when the
  // lookup cannot create one.
  WidgetBase* MakeCell(const WidgetBase& model);
};

} // namespace ostrellib::ui
