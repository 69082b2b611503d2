/*
 * Keeps the state that widgets share, such as text, value, children and a background for each
 * state, and gives default behaviour for drawing and updating. Property setters store a value and
 * mark it in propertyMask, and in localisedMask when asked to. For widgets with a window,
 * windowStart and windowCount describe a run of the child list that may wrap past its end, and
 * removing or replacing children adjusts that run. Drawing a scale bar and updating go through the
 * current widget engine and do nothing when there is none.
 */
#include "ostrellib/ui/WidgetBase.h"

#include <algorithm>
#include <cstring>

#include "ostrellib/graphic/Asound.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/Painter.h"
#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/WidgetEnvironment.h"

namespace ostrellib::ui {

WidgetBase::WidgetBase() = default;

WidgetBase::~WidgetBase() {
  // Backgrounds are held as raw pointers, so the owned ones are deleted only through this call.
  ReleaseAll();
}

// Puts the plain fields back to their starting values but frees nothing: background pointers are
// simply overwritten, so owned ones must have gone through ReleaseAll before.
void WidgetBase::Reset() {
  propertyMask = extPropertyMask = 0;
  localisedMask = 0;
  id = type = 0;
  eventCount = eventTableLength = eventTableCapacity = 0;
  childCount = childCapacity = recordChildCount = 0;
  tag = 0;
  x = y = designX = designY = 0;
  companionId1 = typeLinkId = companionId2 = 0;
  extraPair[0] = extraPair[1] = 0;
  value = 0;
  alignment = type10Option = keepSize = stretch = fixedSize = fixedMargins = fixedPosition = vertical = 0;
  // All bits are set because CopySettings ANDs the source's word into this one; the first copy
  // then takes over the source's bits unchanged.
  typeWord = 0xFFFF;
  enabled = 1;
  width = height = measuredWidth = measuredHeight = contentWidth = contentHeight = 0;
  sizeSpecWidth = sizeSpecHeight = 0;
  attachLeft = attachRight = attachTop = attachBottom = 0;
  designMarginLeft = designMarginRight = designMarginTop = designMarginBottom = 0;
  marginLeft = marginRight = marginTop = marginBottom = 0;
  edgeLeft = edgeRight = edgeTop = edgeBottom = 1;
  std::fill(std::begin(sharedBackgroundIds), std::end(sharedBackgroundIds), 0u);
  resourceContainer = font = flags = parentId = 0;
  windowStart = windowCount = -1;
  std::fill(std::begin(backgrounds_), std::end(backgrounds_), nullptr);
  // An empty slot counts as borrowed, so there is nothing to delete for it.
  std::fill(std::begin(borrowed_), std::end(borrowed_), uint8_t{1});
}

void WidgetBase::ReleaseAll() {
  if (HasWindowType(type)) {
    windowStart = windowCount = -1;
  }
  // Arrays and their counts are reset together, so that no loop over a count can reach a freed
  // array.
  eventTable_.reset();
  eventCount = eventTableLength = eventTableCapacity = 0;
  childIds_.reset();
  childCount = childCapacity = recordChildCount = 0;
  text_.reset();
  soundName_.reset();
  soundClip_.reset();
  attachment_.reset();
  for (Slot slot : {kNormal, kPressedSlot, kDisabledSlot}) {
    DropBackground(slot);
  }
  for (auto& name : sharedBackgroundNames_) {
    name.reset();
  }
}

void WidgetBase::DropBackground(Slot which) {
  // Only an owned background is deleted. The slot is then left empty and borrowed, which makes a
  // second call harmless.
  if (backgrounds_[which] != nullptr && borrowed_[which] == 0) {
    delete backgrounds_[which];
  }
  backgrounds_[which] = nullptr;
  borrowed_[which] = 1;
}

void WidgetBase::SetType(uint32_t newType) {
  // This test needs the old type, so it must come before the assignment below. A start and count
  // of -1 stand for having no window.
  if (HasWindowType(type) && !HasWindowType(newType)) {
    windowStart = windowCount = -1;
  }
  propertyMask |= 0x2;
  type = newType;
  ApplyTypeDefaults();
  // A window type starts with an empty window, even when the old type had one as well.
  if (HasWindowType(newType)) {
    windowStart = windowCount = 0;
  }
}

// Type 13 clears all flags; the other listed types only add or remove certain bits, so flags from
// an earlier type can survive a change of type.
void WidgetBase::ApplyTypeDefaults() {
  switch (type) {
    case 1: flags = (flags | 0x0004) & ~kShown; break;
    case 2: case 3: case 6: case 21: case 23: flags &= ~kShown; break;
    case 4: case 7: case 9: case 26: flags |= kShown; break;
    case 8: case 24: case 25: case 28: flags |= 0x0003; break;
    case 10: flags |= 0x0043; break;
    case 11:
      flags |= 0x0103;
      localisedMask &= static_cast<uint16_t>(~0x0004);
      break;
    case 12: flags |= 0x02C1; break;
    case 13: flags = 0; break;
    case 18: flags |= 0x04C1; break;
    case 20: flags |= 0x1043; break;
    default: break;
  }
}

bool WidgetBase::CopySettings(const WidgetBase& source) {
  // Only two types take anything over. A screen keeps just the bits set in both words: 0xFFFF and
  // 0x00F0 give 0x00F0.
  if (type == kTypeScreen) {
    typeWord &= source.typeWord;
    propertyMask |= 0x400000;
  } else if (type == kTypeScaleBar) {
    SetFont(source.GetFont());
  }
  return true;
}

void WidgetBase::PointerDown(int32_t, int32_t) {}
bool WidgetBase::PointerMove(int32_t, int32_t, int32_t, int32_t) { return true; }
void WidgetBase::PointerUp(int32_t, int32_t) {}

int32_t WidgetBase::CopyText(Astring& out) const {
  out = GetText();
  return out.Length();
}

void WidgetBase::GetScrollOffset(int32_t* dx, int32_t* dy) const {
  // Either pointer may be null, for a caller that wants only one axis.
  if (dx != nullptr) *dx = 0;
  if (dy != nullptr) *dy = 0;
}

// ---- Text, value, fonts ------------------------------------------------------

void WidgetBase::SetText(const char* newText, bool localised) {
  // The holder is created on first use and then reused, so a pointer from GetTextHolder stays
  // valid across later texts, until ReleaseAll.
  if (!text_) {
    text_ = std::make_unique<Astring>();
  }
  *text_ = newText;
  propertyMask |= 0x20;
  // The bit is only ever added here; a later call without `localised` leaves it set.
  if (localised) localisedMask |= 0x0001;
}

void WidgetBase::SetText(Astring newText, bool localised) {
  SetText(newText.c_str(), localised);
}

// Null means that there is no text holder, which is different from an empty text.
const char* WidgetBase::GetText() const { return text_ ? text_->c_str() : nullptr; }
Astring* WidgetBase::GetTextHolder() const { return text_.get(); }

Astring* WidgetBase::GetOrCreateTextHolder(bool create) {
  if (!text_ && create) {
    text_ = std::make_unique<Astring>();
  }
  return text_.get();
}

// Changes the text as SetText does but leaves both masks alone, so the change isn't recorded as a
// set property.
void WidgetBase::SetTextQuiet(const char* newText) {
  if (!text_) {
    text_ = std::make_unique<Astring>();
  }
  *text_ = newText;
}

void WidgetBase::SetValue(int32_t newValue, bool localised) {
  value = newValue;
  propertyMask |= 0x40000;
  if (localised) localisedMask |= 0x0040;
}

int32_t WidgetBase::GetValue() const { return value; }

void WidgetBase::SetAlignment(uint8_t newAlignment) {
  alignment = newAlignment;
  propertyMask |= 0x400;
}

void WidgetBase::SetFont(uint32_t newFont) {
  font = newFont;
  propertyMask |= 0x800;
}

uint32_t WidgetBase::GetFont() const { return font; }
// The base class stores no pressed or disabled font, toggle or limit: these setters drop their
// argument and the getters return fixed values.
void WidgetBase::SetPressedFont(uint32_t) {}
uint32_t WidgetBase::GetPressedFont() const { return 0; }
void WidgetBase::SetDisabledFont(uint32_t) {}
uint32_t WidgetBase::GetDisabledFont() const { return 0; }
void WidgetBase::SetToggle(bool) {}
bool WidgetBase::GetToggle() const { return false; }
void WidgetBase::SetLimit(int32_t) {}
int32_t WidgetBase::GetLimit() const { return -1; }

bool WidgetBase::StoreRecordField(RecordField, uint32_t, uint32_t, uint32_t) { return false; }

void WidgetBase::SetSoundName(const char* name, bool localised) {
  if (!soundName_) {
    soundName_ = std::make_unique<Astring>();
  }
  *soundName_ = name;
  propertyMask |= 0x40;
  if (localised) localisedMask |= 0x0008;
}

void WidgetBase::SetCompanion2(uint32_t companion, bool localised) {
  companionId2 = companion;
  propertyMask |= 0x10000;
  if (localised) localisedMask |= 0x0020;
}

void WidgetBase::SetEnabled(uint32_t newEnabled, bool localised) {
  enabled = newEnabled;
  propertyMask |= 0x20000000;
  // A localised setting is only recorded. Otherwise the kDisabled flag follows at once, and with
  // it the choice made in StateBackground.
  if (localised) {
    localisedMask |= 0x0200;
    return;
  }
  if (newEnabled == 0) {
    flags |= kDisabled;
  } else {
    flags &= ~kDisabled;
  }
}

void WidgetBase::SetSharedBackgroundName(Slot which, const char* name) {
  if (!sharedBackgroundNames_[which]) {
    sharedBackgroundNames_[which] = std::make_unique<Astring>();
  }
  *sharedBackgroundNames_[which] = name;
}

// ---- Children and the visible window -----------------------------------------

void WidgetBase::AddChild(uint32_t childId) {
  // The array grows by ten places at a time, so the eleventh child moves the list into an array of
  // 20. After TakeChildren the capacity equals the count, and the next child added causes a copy.
  if (childCount >= childCapacity) {
    const uint32_t capacity = childCapacity + 10;
    auto grown = std::make_unique<uint32_t[]>(capacity);
    if (childIds_) {
      std::copy(childIds_.get(), childIds_.get() + childCount, grown.get());
    }
    childIds_ = std::move(grown);
    childCapacity = capacity;
  }
  childIds_[childCount++] = childId;
  propertyMask |= 0x8;
}

// Searches from the front, so of several equal ids the first is found, and RemoveChild removes one
// entry per call.
int32_t WidgetBase::IndexOfChild(uint32_t childId) const {
  for (uint32_t i = 0; i < childCount; ++i) {
    if (childIds_[i] == childId) return static_cast<int32_t>(i);
  }
  return -1;
}

void WidgetBase::RemoveChild(uint32_t childId) {
  const int32_t index = IndexOfChild(childId);
  if (index < 0) return;
  // Closes the gap by moving the later ids down one place. The ranges overlap, which std::copy
  // allows here because the destination starts before the source.
  std::copy(childIds_.get() + index + 1, childIds_.get() + childCount, childIds_.get() + index);
  --childCount;
  if (!HasWindow()) return;
  // The window stays inside the shortened list: a removed child inside the
  // window shrinks it, one before it moves its start down, and the start wraps
  // to 0 when it fell off the end.
  if (childCount == 0) {
    windowStart = windowCount = 0;
    return;
  }
  const int32_t total = static_cast<int32_t>(childCount) + 1;  // before the removal
  // Distance of the removed child from the window's start, counted around the end of the old list.
  // With 5 children, start 3 and count 3, the window shows 3, 4 and 0. Removing 0 gives (0 - 3 +
  // 5) % 5 = 2, which lies inside, so the count drops to 2; the start moves to 2, where the old
  // child 3 now sits.
  const int32_t offset = (index - windowStart + total) % total;
  if (offset < windowCount) {
    --windowCount;
  }
  if (index < windowStart) {
    --windowStart;
  }
  if (windowStart >= static_cast<int32_t>(childCount)) windowStart = 0;
  windowCount = std::min(windowCount, static_cast<int32_t>(childCount));
}

void WidgetBase::ClearChildren() {
  childIds_.reset();
  childCount = childCapacity = 0;
  if (HasWindow()) {
    windowStart = windowCount = 0;
  }
}

// Takes ownership of the array without copying it, so it must hold at least `count` ids.
void WidgetBase::TakeChildren(uint32_t count, std::unique_ptr<uint32_t[]> ids) {
  childIds_ = std::move(ids);
  childCount = childCapacity = recordChildCount = count;
  if (HasWindow()) {
    // The window is pulled back into the new list and not reset: start 7 and count 4 become start
    // 2 and count 3 when the list has 3 children.
    windowStart = std::min(windowStart, count == 0 ? 0 : static_cast<int32_t>(count) - 1);
    windowCount = std::min(windowCount, static_cast<int32_t>(count));
  }
}

void WidgetBase::WindowPopFront() {
  if (!HasWindow() || windowCount <= 0) return;
  --windowCount;
  if (windowCount > 0) {
    ++windowStart;
    if (windowStart >= static_cast<int32_t>(childCount)) windowStart = 0;
  } else {
    // An emptied window goes back to start 0, where both push calls begin as well.
    windowStart = 0;
  }
}

uint32_t WidgetBase::WindowPushFront() {
  // A result of 0 means that nothing was added: there is no window, there are no children, or all
  // of them are in the window already.
  if (!HasWindow() || childCount == 0 || windowCount >= static_cast<int32_t>(childCount)) return 0;
  if (windowCount == 0) {
    windowStart = 0;
    windowCount = 1;
    return childIds_[0];
  }
  // Stepping back from the first child wraps to the last one: with 5 children, start 0 becomes 4.
  windowStart = windowStart == 0 ? static_cast<int32_t>(childCount) - 1 : windowStart - 1;
  ++windowCount;
  return childIds_[windowStart];
}

uint32_t WidgetBase::WindowPushBack() {
  if (!HasWindow() || childCount == 0 || windowCount >= static_cast<int32_t>(childCount)) return 0;
  if (windowCount == 0) {
    windowStart = 0;
    windowCount = 1;
    return childIds_[0];
  }
  // The place right behind the window, wrapped around the end: start 3 and count 2 of 5 children
  // give 5 % 5 = 0. The early return above rules out a division by zero.
  const uint32_t at = static_cast<uint32_t>(windowStart + windowCount) % childCount;
  ++windowCount;
  return childIds_[at];
}

void WidgetBase::SetWindowStart(int32_t index) {
  if (!HasWindow()) return;
  // A valid index leaves a window of that one child, which the push calls can then widen; other
  // indexes empty the window.
  if (index >= 0 && static_cast<uint32_t>(index) < childCount) {
    windowStart = index;
    windowCount = 1;
  } else {
    windowStart = windowCount = 0;
  }
}

// Returns copied ids in window order, so a caller can change the child list while going through
// the result.
std::vector<uint32_t> WidgetBase::WalkChildren() const {
  std::vector<uint32_t> out;
  if (childCount == 0) return out;
  if (!HasWindow()) {
    out.assign(childIds_.get(), childIds_.get() + childCount);
    return out;
  }
  // The window is kept inside the list, but a walk never trusts it blindly.
  const uint32_t start = static_cast<uint32_t>(windowStart) % childCount;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(std::max(windowCount, 0)), childCount);
  for (uint32_t i = 0; i < count; ++i) {
    out.push_back(childIds_[(start + i) % childCount]);
  }
  return out;
}

// ---- Drawing and update --------------------------------------------------------

WidgetBase* WidgetBase::StateBackground() const {
  // Disabled takes precedence over pressed, and a state without a background of its own falls
  // through to the next: a widget that is both but has no disabled background shows the pressed
  // one. The result can be null.
  if ((flags & kDisabled) != 0 && backgrounds_[kDisabledSlot] != nullptr) return backgrounds_[kDisabledSlot];
  if ((flags & kPressed) != 0 && backgrounds_[kPressedSlot] != nullptr) return backgrounds_[kPressedSlot];
  return backgrounds_[kNormal];
}

void WidgetBase::Draw(Painter& painter, const ScreenRect& area, const ScreenRect& clip) {
  if (type == kTypeScaleBar) {
    if (WidgetEngine* engine = CurrentWidgetEngine()) engine->DrawScaleBar(*this, painter, area, clip);
    return;
  }
  // The cast gives null for an empty slot and also for a widget that is not a Background; in both
  // cases nothing is drawn.
  auto* background = dynamic_cast<Background*>(StateBackground());
  if (background != nullptr) {
    background->DrawBackground(painter, area, clip, vertical != 0, PackedEdges());
  }
}

void WidgetBase::Update() {
  WidgetEngine* engine = CurrentWidgetEngine();
  if (engine == nullptr) return;
  // A timer runs its actions right here on each update, while a map or scale bar is only flagged
  // for redrawing when the view has changed.
  if (type == kTypeTimer && eventCount > 0) {
    engine->RunWidgetActions(*this);
  } else if ((type == kTypeMap || type == kTypeScaleBar) && engine->ViewChanged()) {
    flags |= kNeedsRedraw;
  }
}

// ---- Sound -------------------------------------------------------------------

uint32_t WidgetBase::ReleaseSound(bool release) {
  if (!soundClip_) return 0;
  const uint32_t size = static_cast<uint32_t>(soundClip_->Held());
  if (size == 0) return 0;
  // The size is read before this because the reset destroys the clip. With `release` false the
  // call only reports what could be freed.
  if (release) soundClip_.reset();
  return size;
}

} // namespace ostrellib::ui
