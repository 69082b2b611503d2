// WidgetBase: the base of every widget of the display engine's toolkit. A
// widget is a bag of properties filled from resource records (see
// WidgetRecordReader.h), identified by a 32-bit id (the CRC of its resource
// name) and classified by a type code. It holds its geometry in design units
// and in screen pixels, up to three background widgets (normal, pressed,
// disabled) that draw its face, a text, a sound, child and companion ids, a
// table of event bindings, and which properties are set and localised.
//
// Widgets never point at each other: children, companions and parents are ids
// resolved through the current widget lookup (WidgetEnvironment.h). Plain
// WidgetBase objects serve every type code without a class of its own.
//
// Thread model: widgets belong to the thread that drives the display engine
// and take no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/core/Astring.h"
#include "ostrellib/graphic/ScreenRect.h"
#include "ostrellib/ui/WidgetTypes.h"

class Asound;
class Image;
struct TextTableRow;

namespace ostrellib::graphic {
class Painter;
}

namespace ostrellib::ui {

using graphic::Painter;

// A size: width in the low 16 bits, height in the high 16 bits.
using PackedSize = uint32_t;
inline PackedSize PackSize(int32_t width, int32_t height) {
  return static_cast<uint32_t>(static_cast<uint16_t>(width)) | (static_cast<uint32_t>(static_cast<uint16_t>(height)) << 16);
}
inline int16_t SizeWidth(PackedSize size) { return static_cast<int16_t>(size & 0xFFFF); }
inline int16_t SizeHeight(PackedSize size) { return static_cast<int16_t>(size >> 16); }

// Handler texts that resolve bindings whose action id is 0: (id, text) pairs.
struct HandlerTexts {
  std::vector<uint32_t> ids;
  std::vector<Astring> texts;
};

// Fields of later classes that a widget record may carry. The reader lays the
// value out by the widget's type code and offers it to the object; the object
// stores it only when it is of that class (StoreRecordField returns true).
enum class RecordField {
  kStyleField,        // a type-15 field: which = the record's property bit, a = the value
  kListItemTemplate,  // a = the list's item template id
  kGradientColor,     // a = the gradient's stored (second) colour
  kTextMultiLine,     // a = non-zero for multi-line
  kTextRaw,           // a = non-zero for raw text
  kSliderAlignment,   // a = the byte of property bit 0x400 on slider types
  kSliderPressed,     // a = the word of property bit 0x1000 on slider types
  kContainerCentre,   // a = non-zero to centre
  kTableShape,        // a = rows, b = columns
  kTableFillGrid,     // a = non-zero to fill the grid
  kGradientSmooth,    // a = non-zero for a smooth gradient
  kGradientDirection, // a = dirX, b = dirY
  kGradientRange,     // a = start percent, b = end percent
  kStyleFlag,         // a = the type-15 flag byte
};

class WidgetBase {
public:
  // flags bits.
  static constexpr uint32_t kShown = 0x0001;
  static constexpr uint32_t kHasChildren = 0x0002;
  static constexpr uint32_t kActionHandler = 0x0004;
  static constexpr uint32_t kNeedsRedraw = 0x0008;
  static constexpr uint32_t kPressed = 0x0010;
  static constexpr uint32_t kHidden = 0x0020;
  static constexpr uint32_t kFillsScreen = 0x0100;
  static constexpr uint32_t kMapWidget = 0x0200;
  static constexpr uint32_t kWholeFrame = 0x1000;
  static constexpr uint32_t kDisabled = 0x2000;
  static constexpr uint32_t kBoldText = 0x4000;

  // Position encoding bits of x, y, designX and designY.
  static constexpr uint32_t kPercent = 0x20000000;
  static constexpr uint32_t kFarEdge = 0x40000000;
  static constexpr uint32_t kCentred = 0x80000000;
  static constexpr uint32_t kPositionFlags = 0xE0000000;
  // The signed 29-bit offset of an encoded position.
  static int32_t PositionOffset(int32_t encoded) {
    return static_cast<int32_t>(static_cast<uint32_t>(encoded) << 3) >> 3;
  }
  // The encoded position with its offset replaced, its flag bits kept.
  static int32_t WithOffset(int32_t encoded, int64_t offset) {
    return static_cast<int32_t>((static_cast<uint32_t>(encoded) & kPositionFlags) |
                                (static_cast<uint32_t>(offset) & ~kPositionFlags));
  }

  // Background slots.
  enum Slot { kNormal = 0, kPressedSlot = 1, kDisabledSlot = 2 };

  WidgetBase();
  virtual ~WidgetBase();
  WidgetBase(const WidgetBase&) = delete;
  WidgetBase& operator=(const WidgetBase&) = delete;

  // ---- Virtual operations --------------------------------------------------
  virtual void ApplyTypeDefaults();
  virtual bool CopySettings(const WidgetBase& source);
  virtual bool CopyFrom(uint32_t newId, const WidgetBase& source);
  virtual uint32_t GetByteSize() const;
  virtual void PointerDown(int32_t x, int32_t y);
  virtual bool PointerMove(int32_t x, int32_t y, int32_t previousX, int32_t previousY);
  virtual void PointerUp(int32_t x, int32_t y);
  virtual int32_t CopyText(Astring& out) const;
  virtual void GetScrollOffset(int32_t* dx, int32_t* dy) const;
  // Layout (WidgetLayout.cpp).
  virtual void Measure(PackedSize* out, float scaleX, float scaleY);
  virtual void Arrange();
  virtual void Place(float scaleX, float scaleY);
  virtual void SetSize(PackedSize size, bool forced);
  // Bitmaps of the normal background.
  virtual void SetBitmapName(const char* name, bool localised);
  virtual void SetBitmapImage(Image* image);
  virtual const char* GetBitmapName() const;
  virtual Image* GetStateImage() const;
  virtual Astring* GetBitmapNameHolder() const;
  // Colours of the normal background.
  virtual void SetColor(uint32_t colour);
  virtual void SetColor2(uint32_t colour);
  virtual uint32_t GetColor() const;
  virtual uint32_t GetColor2() const;
  virtual uint16_t GetBorderWidth() const;
  virtual void SetBorderWidth(uint16_t width);
  // Text and value.
  virtual void SetText(const char* newText, bool localised);
  virtual void SetText(Astring newText, bool localised);
  virtual const char* GetText() const;
  virtual Astring* GetTextHolder() const;
  virtual Astring* GetOrCreateTextHolder(bool create);
  virtual void SetValue(int32_t newValue, bool localised);
  virtual int32_t GetValue() const;
  virtual void SetAlignment(uint8_t newAlignment);
  virtual void SetFont(uint32_t newFont);
  virtual uint32_t GetFont() const;
  virtual void SetPressedFont(uint32_t font);
  virtual uint32_t GetPressedFont() const;
  virtual void SetDisabledFont(uint32_t font);
  virtual uint32_t GetDisabledFont() const;
  virtual void SetToggle(bool toggle);
  virtual bool GetToggle() const;
  virtual void SetLimit(int32_t limit);
  virtual int32_t GetLimit() const;
  // Draws the background of the current state (type 26: the scale bar).
  virtual void Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip);
  // Periodic update from the engine.
  virtual void Update();
  // Record fields of later classes (see RecordField); false: not stored.
  virtual bool StoreRecordField(RecordField field, uint32_t which, uint32_t a, uint32_t b);
  // Bit 0 multi-line, bit 1 raw text: what a text box holds (0 for others).
  virtual uint32_t GetTextOptions() const { return 0; }
  // The gradient's stored colour (0 for others).
  virtual uint32_t GetGradientColor() const { return 0; }

  // ---- Non-virtual operations ----------------------------------------------
  // Every field in its initial state (nothing is freed: see ReleaseAll).
  void Reset();
  // Frees everything the widget owns and leaves the fields empty.
  void ReleaseAll();
  void SetType(uint32_t newType);
  void AddEvent(uint32_t actionId, uint32_t eventCode, uint32_t argumentCount);
  static void ResolveEventTexts(WidgetBase& target, const WidgetBase& source, const HandlerTexts& texts);
  void AddChild(uint32_t childId);
  int32_t IndexOfChild(uint32_t childId) const;
  void RemoveChild(uint32_t childId);
  void ClearChildren();
  // The visible window over the children (types 19 and 24).
  bool HasWindow() const { return windowStart >= 0; }
  void WindowPopFront();
  uint32_t WindowPushFront();
  uint32_t WindowPushBack();
  void SetWindowStart(int32_t index);
  // The children a walk visits: through the window when there is one, else all.
  std::vector<uint32_t> WalkChildren() const;
  void SetSoundName(const char* name, bool localised);
  void SetTextQuiet(const char* newText);
  void SetCompanion2(uint32_t companion, bool localised);
  void SetEnabled(uint32_t newEnabled, bool localised);
  void SetPressedBitmapName(const char* name, bool localised);
  void SetDisabledBitmapName(const char* name, bool localised);
  void SetPressedBitmapImage(Image* image);
  void SetDisabledBitmapImage(Image* image);
  const char* GetPressedBitmapName() const;
  const char* GetDisabledBitmapName() const;
  Image* GetNormalImage() const;
  Image* GetPressedImage() const;
  Image* GetDisabledImage() const;
  void SetPressedColor(uint32_t colour);
  void SetDisabledColor(uint32_t colour);
  void SetPressedColor2(uint32_t colour);
  void SetDisabledColor2(uint32_t colour);
  uint32_t GetPressedColor() const;
  uint32_t GetDisabledColor() const;
  uint32_t GetStateColor() const;
  uint32_t GetStateColor2() const;
  bool HasBitmapBackground() const;
  // A background of the kind in the slot: kept when it is of the kind,
  // replaced (and freed when owned) when it is not.
  WidgetBase* EnsureBitmapBackground(uint8_t& borrowed, WidgetBase* current);
  WidgetBase* EnsureSolidBackground(uint8_t& borrowed, WidgetBase* current);
  void UseSharedBackground(Slot which);
  // Borrows a background owned elsewhere (a template or the shared pool).
  void BorrowBackground(Slot which, WidgetBase* background);
  bool LoadResources(uint32_t container);
  bool HasUnloadedResources() const;
  uint32_t ReleaseSound(bool release);
  static bool Localise(WidgetBase& target, const WidgetBase& source, const TextTableRow& row);

  // Background access by slot.
  WidgetBase* BackgroundAt(Slot which) const { return backgrounds_[which]; }
  bool BackgroundBorrowed(Slot which) const { return borrowed_[which] != 0; }
  // The background for the current state (what Draw uses), or null.
  WidgetBase* StateBackground() const;
  const Asound* SoundClip() const { return soundClip_.get(); }
  // Event table access. BindingArguments gives where binding `index`'s
  // argument words lie in the table (held inside it whatever the starts
  // say); false for an index past the bindings or a malformed table.
  bool BindingArguments(uint32_t index, uint32_t* start, uint32_t* count) const;
  const uint32_t* EventTable() const { return eventTable_.get(); }
  const uint32_t* ChildIds() const { return childIds_.get(); }
  // Reader access: replaces the event table or child list with what a record holds.
  void TakeEventTable(uint32_t count, uint32_t length, std::unique_ptr<uint32_t[]> words);
  void TakeChildren(uint32_t count, std::unique_ptr<uint32_t[]> ids);
  void SetSharedBackgroundName(Slot which, const char* name);
  const Astring* SharedBackgroundName(Slot which) const { return sharedBackgroundNames_[which].get(); }
  const Astring* SoundName() const { return soundName_.get(); }

  // ---- Layout helpers (WidgetLayout.cpp) ------------------------------------
  void ScaleMargins(float scaleX, float scaleY);
  // The start every measuring pass shares: false when this widget was already
  // measured in the pass (out then gets its measured size); otherwise the
  // measured sizes are cleared and the margins scaled.
  bool BeginMeasure(bool firstVisit, PackedSize* out, float scaleX, float scaleY);
  // The end they share: the margins added to the measured size, wrapping to
  // 16 bits as sizes do (a margin from a record may lie at the 32-bit
  // limits), and the size given to out.
  void EndMeasure(PackedSize* out);
  PackedSize ScaleSize(PackedSize size, float scaleX, float scaleY) const;
  int32_t ScaleOffset(int32_t encoded, float scale) const;
  void ComputePosition(float scaleX, float scaleY);
  void ApplyAttachments();
  void ApplyMargins(bool horizontal, bool vertical);
  PackedSize OuterSize() const;

  // ---- Fields ----------------------------------------------------------------
  uint32_t propertyMask = 0;
  uint32_t extPropertyMask = 0;
  uint16_t localisedMask = 0;
  uint32_t id = 0;
  uint32_t type = 0;
  uint32_t eventCount = 0;
  uint32_t eventTableLength = 0;
  uint32_t childCount = 0;
  uint32_t recordChildCount = 0;
  uint32_t tag = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t companionId1 = 0;
  uint32_t typeLinkId = 0;
  uint32_t companionId2 = 0;
  uint16_t extraPair[2] = {0, 0};
  int32_t value = 0;
  uint8_t alignment = 0;
  uint8_t type10Option = 0;
  uint8_t keepSize = 0;
  uint8_t stretch = 0;
  uint8_t fixedSize = 0;
  uint8_t fixedMargins = 0;
  uint8_t fixedPosition = 0;
  uint8_t vertical = 0;
  int32_t designX = 0;
  int32_t designY = 0;
  uint16_t typeWord = 0xFFFF;
  uint32_t enabled = 1;
  int16_t width = 0;
  int16_t height = 0;
  int16_t measuredWidth = 0;
  int16_t measuredHeight = 0;
  int16_t contentWidth = 0;
  int16_t contentHeight = 0;
  int16_t sizeSpecWidth = 0;
  int16_t sizeSpecHeight = 0;
  uint8_t attachLeft = 0, attachRight = 0, attachTop = 0, attachBottom = 0;
  int32_t designMarginLeft = 0, designMarginRight = 0, designMarginTop = 0, designMarginBottom = 0;
  int32_t marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  uint8_t edgeLeft = 1, edgeRight = 1, edgeTop = 1, edgeBottom = 1;
  uint32_t sharedBackgroundIds[3] = {0, 0, 0};
  uint32_t resourceContainer = 0;
  uint32_t font = 0;
  uint32_t flags = 0;
  uint32_t parentId = 0;
  uint32_t eventTableCapacity = 0;
  uint32_t childCapacity = 0;
  int32_t windowStart = -1;
  int32_t windowCount = -1;

  // The edge flags packed for a background: left, right, top, bottom bytes.
  uint32_t PackedEdges() const {
    return uint32_t{edgeLeft} | (uint32_t{edgeRight} << 8) | (uint32_t{edgeTop} << 16) | (uint32_t{edgeBottom} << 24);
  }

protected:
  // Releases the background of a slot when it is owned, and forgets it.
  void DropBackground(Slot which);
  // The "own size" of the object (its sizeof); classes report their own.
  virtual uint32_t OwnSize() const { return sizeof(*this); }

private:
  void SetSlotBitmapName(Slot which, const char* name, bool localised, uint32_t propertyBit, uint16_t localisedBit);
  void SetSlotBitmapImage(Slot which, Image* image);
  const char* SlotBitmapName(Slot which) const;
  Image* SlotImage(Slot which) const;
  void SetSlotColor(Slot which, uint32_t colour, bool second, uint32_t propertyBit);
  uint32_t SlotColor(Slot which, bool second) const;
  bool SlotIs(Slot which, uint32_t backgroundType) const;

  std::unique_ptr<uint32_t[]> eventTable_;
  std::unique_ptr<uint32_t[]> childIds_;
  std::unique_ptr<Astring> text_;
  std::unique_ptr<Astring> soundName_;
  std::unique_ptr<Astring> sharedBackgroundNames_[3];
  std::unique_ptr<Asound> soundClip_;
  std::unique_ptr<uint8_t[]> attachment_;
  WidgetBase* backgrounds_[3] = {nullptr, nullptr, nullptr};
  uint8_t borrowed_[3] = {1, 1, 1};
};

} // namespace ostrellib::ui
