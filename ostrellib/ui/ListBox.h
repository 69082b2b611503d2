// ListBox (widget type 19): the rows of a keyed text table shown as a
// scrolling strip of item widgets. Only the items that can be visible exist:
// a pool of viewLength / itemSize + 2 copies of the item template, made by
// the control set and bound row by row (ActrlSez::CopyState) through the
// base's visible window as the strip scrolls. The strip follows a dragged
// pointer, then flings at most one page and settles on a page boundary in
// eased steps; the scroll knob (the first companion) follows the position.
//
// Thread model: the thread that drives the display engine.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/core/TextTable.h"
#include "ostrellib/ui/WidgetBase.h"

namespace ostrellib::ui {

class ListBox : public WidgetBase {
public:
  static constexpr uint32_t kDragging = 0x1;
  static constexpr uint32_t kPrepared = 0x2;
  static constexpr uint32_t kScrollable = 0x4;

  ListBox();
  ~ListBox() override;

  void ApplyTypeDefaults() override { flags |= 0x04C3; }
  bool CopySettings(const WidgetBase& source) override;
  void PointerDown(int32_t x, int32_t y) override;
  bool PointerMove(int32_t x, int32_t y, int32_t previousX, int32_t previousY) override;
  void PointerUp(int32_t x, int32_t y) override;
  void GetScrollOffset(int32_t* dx, int32_t* dy) const override;
  void Measure(PackedSize* out, float scaleX, float scaleY) override;
  void Arrange() override;
  void Place(float scaleX, float scaleY) override;
  void Update() override;
  bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b) override;

  bool PrepareItems(bool force);
  bool MaterialiseItems();
  void FlingStep();
  void Settle();
  void SnapToPage();
  void UpdateKnob();
  void SetContentLength(int32_t length);
  void ResetList(bool dropItems, bool clearRows);
  static void FinalStep(int32_t& value, int32_t delta);

  TextTable& Rows() { return *rows_; }
  const TextTable& Rows() const { return *rows_; }

  uint32_t listFlags = kScrollable;
  int32_t scrollOffset = 0;
  int32_t contentLength = 0;
  int32_t velocity = 0;
  WidgetBase* knob = nullptr;
  int32_t firstItem = -1;
  int32_t lastItem = -1;
  uint32_t itemTemplateId = 0;
  int32_t itemSize = 0;
  int32_t dragPage = 0;
  int32_t lastPageLength = 0;
  int32_t viewLength = 0;
  int32_t pageSize = 0;
  int32_t minScroll = 0;
  int32_t pageLow = 0;
  int32_t pageHigh = 0;

protected:
  uint32_t OwnSize() const override { return sizeof(*this); }

private:
  int32_t Along(int32_t w, int32_t h) const { return vertical != 0 ? h : w; }
  int32_t OuterAlong(const WidgetBase& widget) const;
  // Binds the row to the item widget and puts it at the row's place.
  void BindRow(uint32_t itemId, int32_t row);
  WidgetBase* ItemTemplate() const;

  std::unique_ptr<TextTable> rows_;
};

} // namespace ostrellib::ui
