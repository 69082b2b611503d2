// What a widget forwards to its backgrounds (bitmaps and colours), copying
// from a template, localisation, resources and the memory a widget holds.
#include <cstring>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/core/TextTable.h"
#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/Asound.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"

namespace ostrellib::ui {
namespace {

// Gives null for an empty slot, another type code or an object of another class, so callers can
// handle all three with one test.
BitmapBackground* AsBitmap(WidgetBase* background) {
  return background != nullptr && background->type == kTypeBitmapBackground ? dynamic_cast<BitmapBackground*>(background)
                                                                          : nullptr;
}
SolidBackground* AsSolid(WidgetBase* background) {
  return background != nullptr && background->type == kTypeSolidBackground ? dynamic_cast<SolidBackground*>(background)
                                                                         : nullptr;
}
// Pooled is a mark on the background itself, while borrowed_ belongs to the slot that points to
// it. CopyFrom and GetByteSize leave pooled backgrounds out, as other widgets may share them.
bool Pooled(const WidgetBase* background) {
  const auto* b = dynamic_cast<const Background*>(background);
  return b != nullptr && b->pooled != 0;
}
// The background slots with the localised-mask bit of their bitmap name.
struct BitmapSlot {
  WidgetBase::Slot slot;
  uint16_t localisedBit;
};
// The bits must match those the bitmap name setters pass to SetSlotBitmapName, or LoadResources
// would skip the wrong slots.
constexpr BitmapSlot kBitmapSlots[] = {
    {WidgetBase::kNormal, 0x0002}, {WidgetBase::kPressedSlot, 0x0004}, {WidgetBase::kDisabledSlot, 0x0100}};

// The same limit as in LoadResources, which asks for more than 4 characters; the two must agree,
// or a short sound name would be reported as unloaded for good.
bool LongEnough(const Astring* name) {
  return name != nullptr && name->Length() >= 5;
}

} // namespace

// Any type other than the bitmap one is tested as a solid background.
bool WidgetBase::SlotIs(Slot which, uint32_t backgroundType) const {
  return backgroundType == kTypeBitmapBackground ? AsBitmap(backgrounds_[which]) != nullptr
                                                 : AsSolid(backgrounds_[which]) != nullptr;
}

bool WidgetBase::HasBitmapBackground() const {
  return SlotIs(kNormal, kTypeBitmapBackground) || SlotIs(kPressedSlot, kTypeBitmapBackground) ||
         SlotIs(kDisabledSlot, kTypeBitmapBackground);
}

// Makes sure a slot can take a bitmap. A bitmap already there is returned with its borrowed flag
// unchanged; anything else is replaced, and deleted only if the slot owns it. The new object is
// owned, so the flag is cleared. The caller must store the result, since the old pointer may be
// gone.
WidgetBase* WidgetBase::EnsureBitmapBackground(uint8_t& borrowed, WidgetBase* current) {
  if (AsBitmap(current) != nullptr) return current;
  if (current != nullptr && borrowed == 0) delete current;
  borrowed = 0;
  return new BitmapBackground();
}

// The counterpart of EnsureBitmapBackground, with the same ownership rules; between them a slot
// holds either a bitmap or a colour, and setting one kind discards the other.
WidgetBase* WidgetBase::EnsureSolidBackground(uint8_t& borrowed, WidgetBase* current) {
  if (AsSolid(current) != nullptr) return current;
  if (current != nullptr && borrowed == 0) delete current;
  borrowed = 0;
  return new SolidBackground();
}

void WidgetBase::BorrowBackground(Slot which, WidgetBase* background) {
  // Stops here when the slot already holds this object, so that DropBackground does not run on the
  // pointer about to be stored and the ownership flag stays right.
  if (backgrounds_[which] == background) return;
  DropBackground(which);
  backgrounds_[which] = background;
  borrowed_[which] = 1;
}

void WidgetBase::UseSharedBackground(Slot which) {
  WidgetEngine* engine = CurrentWidgetEngine();
  // Without an engine or a pooled background for the id, the slot keeps what it has. A widget is
  // never made its own background, which would send recursive walks round in a circle.
  WidgetBase* pooled = engine != nullptr ? engine->SharedBackground(sharedBackgroundIds[which]) : nullptr;
  if (pooled != nullptr && pooled != this) BorrowBackground(which, pooled);
}

// ---- Bitmaps -------------------------------------------------------------------

void WidgetBase::SetSlotBitmapName(Slot which, const char* name, bool localised, uint32_t propertyBit,
                                   uint16_t localisedBit) {
  // A null name creates no background but is still passed on to a bitmap that is already there.
  if (name != nullptr) backgrounds_[which] = EnsureBitmapBackground(borrowed_[which], backgrounds_[which]);
  if (BitmapBackground* bitmap = AsBitmap(backgrounds_[which])) bitmap->SetBitmapName(name, localised);
  // The property bit is set even for a null name, so it tells that the name was set and not that a
  // bitmap exists; CopyFrom therefore checks the name as well.
  propertyMask |= propertyBit;
  if (localised) localisedMask |= localisedBit;
}

void WidgetBase::SetSlotBitmapImage(Slot which, Image* image) {
  // As with names, a null image reaches an existing bitmap but does not create one. No property
  // bit records the image.
  if (image != nullptr) backgrounds_[which] = EnsureBitmapBackground(borrowed_[which], backgrounds_[which]);
  if (BitmapBackground* bitmap = AsBitmap(backgrounds_[which])) bitmap->SetBitmapImage(image);
}

const char* WidgetBase::SlotBitmapName(Slot which) const {
  const BitmapBackground* bitmap = AsBitmap(backgrounds_[which]);
  return bitmap != nullptr ? bitmap->GetBitmapName() : nullptr;
}

Image* WidgetBase::SlotImage(Slot which) const {
  const BitmapBackground* bitmap = AsBitmap(backgrounds_[which]);
  return bitmap != nullptr ? bitmap->image : nullptr;
}

// Each name setter pairs a property bit with a localised bit; CopyFrom, Localise and LoadResources
// test the same localised bits.
void WidgetBase::SetBitmapName(const char* name, bool localised) {
  SetSlotBitmapName(kNormal, name, localised, 0x80, 0x0002);
}
void WidgetBase::SetPressedBitmapName(const char* name, bool localised) {
  SetSlotBitmapName(kPressedSlot, name, localised, 0x100, 0x0004);
}
void WidgetBase::SetDisabledBitmapName(const char* name, bool localised) {
  SetSlotBitmapName(kDisabledSlot, name, localised, 0x200, 0x0100);
}
void WidgetBase::SetBitmapImage(Image* image) { SetSlotBitmapImage(kNormal, image); }
void WidgetBase::SetPressedBitmapImage(Image* image) { SetSlotBitmapImage(kPressedSlot, image); }
void WidgetBase::SetDisabledBitmapImage(Image* image) { SetSlotBitmapImage(kDisabledSlot, image); }
const char* WidgetBase::GetBitmapName() const { return SlotBitmapName(kNormal); }
const char* WidgetBase::GetPressedBitmapName() const { return SlotBitmapName(kPressedSlot); }
const char* WidgetBase::GetDisabledBitmapName() const { return SlotBitmapName(kDisabledSlot); }
Image* WidgetBase::GetNormalImage() const { return SlotImage(kNormal); }
Image* WidgetBase::GetPressedImage() const { return SlotImage(kPressedSlot); }
Image* WidgetBase::GetDisabledImage() const { return SlotImage(kDisabledSlot); }

// The holder belongs to the background, so the pointer does not outlive a change of the slot to
// another background.
Astring* WidgetBase::GetBitmapNameHolder() const {
  const BitmapBackground* bitmap = AsBitmap(backgrounds_[kNormal]);
  return bitmap != nullptr ? bitmap->name.get() : nullptr;
}

// Disabled wins over pressed. A state falls back to the normal slot only when its own slot has no
// bitmap background; a bitmap there without an image gives null.
Image* WidgetBase::GetStateImage() const {
  if ((flags & kDisabled) != 0 && SlotIs(kDisabledSlot, kTypeBitmapBackground)) return SlotImage(kDisabledSlot);
  if ((flags & kPressed) != 0 && SlotIs(kPressedSlot, kTypeBitmapBackground)) return SlotImage(kPressedSlot);
  return SlotImage(kNormal);
}

// ---- Colours ---------------------------------------------------------------------

void WidgetBase::SetSlotColor(Slot which, uint32_t colour, bool second, uint32_t propertyBit) {
  // Setting a colour turns the slot into a solid background, so a bitmap in it is lost along with
  // its name and image.
  backgrounds_[which] = EnsureSolidBackground(borrowed_[which], backgrounds_[which]);
  if (SolidBackground* solid = AsSolid(backgrounds_[which])) {
    if (second) {
      solid->SetColor2(colour);
    } else {
      solid->SetColor(colour);
    }
  }
  propertyMask |= propertyBit;
}

uint32_t WidgetBase::SlotColor(Slot which, bool second) const {
  const SolidBackground* solid = AsSolid(backgrounds_[which]);
  // A result of 0 can mean either a colour of 0 or a slot without a solid background.
  if (solid == nullptr) return 0;
  return second ? solid->GetColor2() : solid->GetColor();
}

void WidgetBase::SetColor(uint32_t colour) { SetSlotColor(kNormal, colour, false, 0x80000); }
void WidgetBase::SetColor2(uint32_t colour) { SetSlotColor(kNormal, colour, true, 0x100000); }
void WidgetBase::SetPressedColor(uint32_t colour) { SetSlotColor(kPressedSlot, colour, false, 0x2000000); }
void WidgetBase::SetDisabledColor(uint32_t colour) { SetSlotColor(kDisabledSlot, colour, false, 0x4000000); }
void WidgetBase::SetPressedColor2(uint32_t colour) { SetSlotColor(kPressedSlot, colour, true, 0x8000000); }
void WidgetBase::SetDisabledColor2(uint32_t colour) { SetSlotColor(kDisabledSlot, colour, true, 0x10000000); }
uint32_t WidgetBase::GetColor() const { return SlotColor(kNormal, false); }
uint32_t WidgetBase::GetColor2() const { return SlotColor(kNormal, true); }
uint32_t WidgetBase::GetPressedColor() const { return SlotColor(kPressedSlot, false); }
uint32_t WidgetBase::GetDisabledColor() const { return SlotColor(kDisabledSlot, false); }

uint16_t WidgetBase::GetBorderWidth() const {
  const SolidBackground* solid = AsSolid(backgrounds_[kNormal]);
  return solid != nullptr ? solid->GetBorderWidth() : 0;
}

void WidgetBase::SetBorderWidth(uint16_t newWidth) {
  // Reaches only the solid backgrounds that exist now and creates none, so colours have to be set
  // before the border width. CopyFrom keeps that order.
  for (WidgetBase* background : backgrounds_) {
    if (SolidBackground* solid = AsSolid(background)) solid->SetBorderWidth(newWidth);
  }
  propertyMask |= 0x400000;
}

uint32_t WidgetBase::GetStateColor() const {
  // Follows GetStateImage, but looks for solid backgrounds: a disabled widget whose disabled slot
  // holds a bitmap goes on to the pressed and normal colours.
  if ((flags & kDisabled) != 0 && SlotIs(kDisabledSlot, kTypeSolidBackground)) return SlotColor(kDisabledSlot, false);
  if ((flags & kPressed) != 0 && SlotIs(kPressedSlot, kTypeSolidBackground)) return SlotColor(kPressedSlot, false);
  return SlotColor(kNormal, false);
}

uint32_t WidgetBase::GetStateColor2() const {
  if ((flags & kDisabled) != 0 && SlotIs(kDisabledSlot, kTypeSolidBackground)) return SlotColor(kDisabledSlot, true);
  if ((flags & kPressed) != 0 && SlotIs(kPressedSlot, kTypeSolidBackground)) return SlotColor(kPressedSlot, true);
  return SlotColor(kNormal, true);
}

// ---- Copying from a template ---------------------------------------------------------

bool WidgetBase::CopyFrom(uint32_t newId, const WidgetBase& source) {
  if (&source == this) return true;  // a widget is already an instance of itself
  // The source's property bits decide most of what is copied. Values marked as localised are left
  // out, because they hold keys and not final values; Localise fills in the names of sounds and
  // bitmaps.
  propertyMask |= 0x1;
  id = newId;
  // The type is set early because the setters near the end choose their meaning by this widget's
  // type.
  SetType(source.type);
  edgeLeft = source.edgeLeft;
  edgeRight = source.edgeRight;
  edgeTop = source.edgeTop;
  edgeBottom = source.edgeBottom;

  // Copies the ids, not the child widgets; an id of 0 ends the list before childCount is reached.
  for (uint32_t i = 0; i < source.childCount && source.childIds_[i] != 0; ++i) AddChild(source.childIds_[i]);

  if ((source.extPropertyMask & 0x1) != 0) {
    // Design and scaled margins are both copied, so the copy has margins to use before its first
    // layout and can still be scaled afresh.
    designMarginLeft = source.designMarginLeft;
    designMarginRight = source.designMarginRight;
    designMarginTop = source.designMarginTop;
    designMarginBottom = source.designMarginBottom;
    marginLeft = source.marginLeft;
    marginRight = source.marginRight;
    marginTop = source.marginTop;
    marginBottom = source.marginBottom;
    fixedMargins = source.fixedMargins;
    propertyMask |= 0x80000000;
    extPropertyMask |= 0x1000;
  }

  // Borrowed backgrounds are shared by pointer, with no transfer of ownership. Those the source
  // owns are not shared; the setters below build separate ones from their colours and names.
  for (Slot slot : {kNormal, kDisabledSlot, kPressedSlot}) {
    if (source.backgrounds_[slot] != nullptr && source.borrowed_[slot] != 0 && source.backgrounds_[slot] != this) {
      BorrowBackground(slot, source.backgrounds_[slot]);
      sharedBackgroundIds[slot] = source.sharedBackgroundIds[slot];
    }
  }

  if ((source.localisedMask & 0x0080) == 0) {
    for (uint32_t i = 0; i < source.eventCount; ++i) {
      uint32_t start = 0, count = 0;
      if (!source.BindingArguments(i, &start, &count)) break;
      // The table holds two columns of eventCount entries, then the arguments. With 3 bindings,
      // binding 1 has its values at indexes 1 and 4.
      const uint32_t* from = source.eventTable_.get();
      AddEvent(from[i], from[source.eventCount + i], count);
      // The new binding's place is asked for only after AddEvent, which changes the table. The
      // copy is held to the room found there, so it cannot run past the binding's arguments.
      uint32_t at = 0, room = 0;
      BindingArguments(eventCount - 1, &at, &room);
      std::copy(from + start, from + start + std::min(count, room), eventTable_.get() + at);
    }
  }

  tag = source.tag;
  propertyMask |= 0x10;
  // The encoded and the design position go together: ComputePosition starts again from the design
  // one at the next layout.
  if ((source.propertyMask & 0x2000) != 0) {
    x = source.x;
    y = source.y;
    designX = source.designX;
    designY = source.designY;
  }
  // SetSize sets this bit, so a source that has been laid out passes on its current size too. The
  // size specification is what the copy's own Measure will use.
  if ((source.propertyMask & 0x4000) != 0) {
    width = source.width;
    height = source.height;
    measuredWidth = source.measuredWidth;
    measuredHeight = source.measuredHeight;
    contentWidth = source.contentWidth;
    contentHeight = source.contentHeight;
    sizeSpecWidth = source.sizeSpecWidth;
    sizeSpecHeight = source.sizeSpecHeight;
  }
  stretch = source.stretch;
  keepSize = source.keepSize;
  fixedPosition = source.fixedPosition;
  fixedSize = source.fixedSize;
  propertyMask |= 0x80000000;
  extPropertyMask |= 0x80 | 0x100 | 0x200;

  // A value is copied when its property bit is set and its localised bit is not.
  const uint32_t sourceMask = source.propertyMask;
  const uint16_t sourceLocalised = source.localisedMask;
  if ((sourceMask & 0x8000) != 0 && (sourceLocalised & 0x0010) == 0) {
    companionId1 = source.companionId1;
    propertyMask |= 0x8000;
  }
  if ((sourceMask & 0x10000) != 0 && (sourceLocalised & 0x0020) == 0) SetCompanion2(source.companionId2, false);
  if ((sourceMask & 0x40000) != 0 && (sourceLocalised & 0x0040) == 0) SetValue(source.GetValue(), false);
  if ((sourceMask & 0x20000000) != 0 && (sourceLocalised & 0x0200) == 0) SetEnabled(source.enabled, false);
  if ((sourceMask & 0x20000) != 0) {
    extraPair[0] = source.extraPair[0];
    extraPair[1] = source.extraPair[1];
    propertyMask |= 0x20000;
  }
  if ((sourceMask & 0x40000000) != 0) {
    resourceContainer = source.resourceContainer;
    propertyMask |= 0x40000000;
  }

  // Colours of backgrounds that are not pooled.
  struct ColourCopy {
    uint32_t bit;
    Slot slot;
    bool second;
  };
  for (const ColourCopy& c : {ColourCopy{0x80000, kNormal, false}, ColourCopy{0x100000, kNormal, true},
                              ColourCopy{0x2000000, kPressedSlot, false}, ColourCopy{0x4000000, kDisabledSlot, false},
                              ColourCopy{0x8000000, kPressedSlot, true}, ColourCopy{0x10000000, kDisabledSlot, true}}) {
    const WidgetBase* background = source.backgrounds_[c.slot];
    // Colours of pooled backgrounds are skipped, as the slot borrowed above already shows them;
    // setting one here could write into the shared object.
    if ((sourceMask & c.bit) == 0 || background == nullptr || Pooled(background)) continue;
    SetSlotColor(c.slot, source.SlotColor(c.slot, c.second), c.second, c.bit);
  }

  // Text and sound go by their presence and not by a property bit.
  if (source.GetText() != nullptr && (sourceLocalised & 0x0001) == 0) SetText(source.GetText(), false);
  if (source.soundName_ && (sourceLocalised & 0x0008) == 0) SetSoundName(source.soundName_->c_str(), false);
  // Names come after the colours on purpose. A source slot that was given a colour and later a
  // bitmap still has its colour bit, so the loop above makes a solid background, which this
  // replaces with the bitmap.
  if (source.backgrounds_[kNormal] != nullptr && !Pooled(source.backgrounds_[kNormal]) &&
      source.GetBitmapName() != nullptr && (sourceLocalised & 0x0002) == 0) {
    SetBitmapName(source.GetBitmapName(), false);
  }
  if (AsBitmap(source.backgrounds_[kPressedSlot]) != nullptr && !Pooled(source.backgrounds_[kPressedSlot]) &&
      source.GetPressedBitmapName() != nullptr && (sourceLocalised & 0x0004) == 0) {
    SetPressedBitmapName(source.GetPressedBitmapName(), false);
  }
  if (AsBitmap(source.backgrounds_[kDisabledSlot]) != nullptr && !Pooled(source.backgrounds_[kDisabledSlot]) &&
      source.GetDisabledBitmapName() != nullptr && (sourceLocalised & 0x0100) == 0) {
    SetDisabledBitmapName(source.GetDisabledBitmapName(), false);
  }

  // Properties whose setter depends on this widget's type.
  if ((sourceMask & 0x400) != 0) {
    if (IsSliderType(type)) {
      StoreRecordField(RecordField::kSliderAlignment, 0x400, source.alignment, 0);
    } else {
      SetAlignment(source.alignment);
    }
  }
  if ((sourceMask & 0x800) != 0) {
    // For slider-like types this bit marks the limit, for others the font.
    if (IsSliderLike(type)) {
      SetLimit(source.GetLimit());
    } else {
      SetFont(source.GetFont());
    }
  }
  if ((sourceMask & 0x1000) != 0) {
    if (IsSliderType(type)) {
      StoreRecordField(RecordField::kSliderPressed, 0x1000, source.GetPressedFont(), 0);
    } else {
      SetPressedFont(source.GetPressedFont());
    }
  }
  if ((sourceMask & 0x800000) != 0) {
    if (IsSliderLike(type)) {
      SetToggle(source.GetToggle());
    } else {
      SetDisabledFont(source.GetDisabledFont());
    }
  }
  if ((sourceMask & 0x400000) != 0) {
    if (source.type == kTypeTextBox) {
      // Bit 0 of the text options is the multi-line setting and bit 1, read further down, the raw
      // one: options of 2 give 0 here and 1 there. The property bit is set only if the field was
      // stored.
      if (StoreRecordField(RecordField::kTextMultiLine, 0x400000, source.GetTextOptions() & 1, 0)) {
        propertyMask |= 0x400000;
      }
    } else if (source.backgrounds_[kNormal] != nullptr && !Pooled(source.backgrounds_[kNormal])) {
      // The normal slot's width goes to every solid background the copy has by now.
      SetBorderWidth(source.GetBorderWidth());
    }
  }
  if ((sourceMask & 0x200000) != 0) {
    // On a gradient background this bit marks its colour, on other types the vertical setting.
    if (type == kTypeGradientBackground) {
      StoreRecordField(RecordField::kGradientColor, 0x200000, source.GetGradientColor(), 0);
    } else {
      vertical = source.vertical;
      propertyMask |= 0x200000;
    }
  }
  if ((sourceMask & 0x1000000) != 0 && type == kTypeTextBox) {
    if (StoreRecordField(RecordField::kTextRaw, 0x1000000, (source.GetTextOptions() >> 1) & 1, 0)) {
      propertyMask |= 0x1000000;
    }
  }
  return true;
}

// ---- Localisation -------------------------------------------------------------------

bool WidgetBase::Localise(WidgetBase& target, const WidgetBase& source, const TextTableRow& row) {
  // Becomes true once at least one key is found in the row. The source supplies the keys and the
  // target receives the values, so the source is left unchanged and can serve another language.
  bool translated = false;
  // The translation of a localised value, or "" when the language has none.
  auto translate = [&](const char* key) -> Astring {
    // Rows are searched by the CRC-32 of the key. A key that is not found yields an empty string,
    // so the target never shows the key itself.
    const Astring* found = TextTable::FindValue(row, Crc32OfString(key));
    if (found == nullptr) return Astring("");
    translated = true;
    return *found;
  };
  if (source.soundName_ && (source.localisedMask & 0x0008) != 0) {
    // The temporary string lives until the setter returns, which keeps its c_str pointer valid
    // during the call.
    target.SetSoundName(translate(source.soundName_->c_str()).c_str(), false);
  }
  if (source.GetBitmapName() != nullptr && (source.localisedMask & 0x0002) != 0) {
    // Passed as not localised: the target now has a real name, and LoadResources would skip one
    // marked as a key.
    target.SetBitmapName(translate(source.GetBitmapName()).c_str(), false);
  }
  if (source.GetPressedBitmapName() != nullptr && (source.localisedMask & 0x0004) != 0) {
    target.SetPressedBitmapName(translate(source.GetPressedBitmapName()).c_str(), false);
  }
  if (source.GetDisabledBitmapName() != nullptr && (source.localisedMask & 0x0100) != 0) {
    target.SetDisabledBitmapName(translate(source.GetDisabledBitmapName()).c_str(), false);
  }
  return translated;
}

// ---- Resources and memory ---------------------------------------------------------------

bool WidgetBase::LoadResources(uint32_t container) {
  // A container of the widget's own takes precedence over the caller's, unless it is 0.
  if ((propertyMask & 0x40000000) != 0 && resourceContainer != 0) container = resourceContainer;
  ResourceFile* file = graphic::CurrentContainer(container);
  if (file == nullptr) return false;
  for (const BitmapSlot& s : kBitmapSlots) {
    BitmapBackground* bitmap = AsBitmap(backgrounds_[s.slot]);
    // A localised name is a key and not a resource name, so there is nothing to load under it.
    if (bitmap == nullptr || (localisedMask & s.localisedBit) != 0) continue;
    // A bitmap that fails to load does not change the result. Only the normal one gives the widget
    // its size, so loading a pressed or disabled bitmap cannot resize it.
    if (bitmap->LoadByName(container) && s.slot == kNormal && bitmap->image != nullptr) {
      // The size specification is set too, so the next Measure starts from the image's size;
      // ScaleSize leaves it unscaled for most widgets with a bitmap.
      width = sizeSpecWidth = static_cast<int16_t>(bitmap->image->width);
      height = sizeSpecHeight = static_cast<int16_t>(bitmap->image->height);
    }
  }
  if (soundName_ && (localisedMask & 0x0008) == 0 && soundName_->Length() > 4 && !soundClip_) {
    auto sound = std::make_unique<Asound>();
    // Unlike a bitmap, a sound that fails makes the call fail. The clip is stored only after
    // success, so a later call tries again.
    if (!file->LoadSound(sound.get(), soundName_->c_str())) return false;
    soundClip_ = std::move(sound);
  }
  return true;
}

// Uses the same localised and length conditions as LoadResources, so that it does not report names
// which loading would skip.
bool WidgetBase::HasUnloadedResources() const {
  for (const BitmapSlot& s : kBitmapSlots) {
    const BitmapBackground* bitmap = AsBitmap(backgrounds_[s.slot]);
    if (bitmap != nullptr && (localisedMask & s.localisedBit) == 0 && bitmap->LoadDue()) return true;
  }
  return LongEnough(soundName_.get()) && (localisedMask & 0x0008) == 0 && !soundClip_;
}

uint32_t WidgetBase::GetByteSize() const {
  // Summed in 64 bits so that large parts cannot wrap before the limit at the end.
  uint64_t size = OwnSize();
  size += 4ull * eventTableCapacity + 4ull * childCapacity;
  for (const Astring* s : {text_.get(), soundName_.get()}) {
    if (s != nullptr) size += sizeof(Astring) + s->Capacity();
  }
  if (soundClip_) {
    // Both factors are widened first, since a product of two 32-bit numbers may not fit in 32
    // bits.
    size += static_cast<uint64_t>(soundClip_->Count()) * (static_cast<uint64_t>(soundClip_->BlockSize()) + 16);
    // Attached data counts only when the clip owns it.
    if (soundClip_->AttachedOwned()) size += soundClip_->AttachedLength();
    size += 16 + (soundClip_->Name() != nullptr ? soundClip_->Name()->Capacity() : 0);
  }
  if (attachment_) size += 44;
  for (const WidgetBase* background : backgrounds_) {
    // Pooled backgrounds are left out, so shared memory is not counted once for each user. The
    // test against this prevents endless recursion.
    if (background != nullptr && background != this && !Pooled(background)) size += background->GetByteSize();
  }
  // Too large a sum is reported as the highest 32-bit value instead of wrapping to a small one.
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

} // namespace ostrellib::ui
