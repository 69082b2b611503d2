/*
 * Decodes widget records into field writes and setter calls on a widget. Values are consumed from
 * the file's current block in bit order, and the size of some depends on the widget's type, so the
 * type must be set before they are read. Loading by id reads the base record, then a variant over
 * it, and takes the identity from the base alone. Creating from a record peeks at the type byte to
 * pick the class, then reads the record in full. A count that does not fit stops the read midway,
 * and the widget is then reset or dropped.
 */
#include "ostrellib/ui/WidgetRecordReader.h"

#include <cstring>

#include "ostrellib/core/Crc32.h"
#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetFactory.h"

namespace ostrellib::ui {
namespace {

// The reader's string buffer holds 511 bytes: the first 510 are kept.
constexpr size_t kStringBuffer = 511;

// Holds no read position of its own: the file's cursor is the position, so direct reads between
// calls, such as ReadWord for the localised mask, stay in step.
class RecordStream {
public:
  RecordStream(ResourceFile& file, WidgetBase& widget) : file_(file), widget_(widget) {}

  uint8_t U8() { return file_.ReadByte(); }
  uint32_t U32() { return file_.ReadDword(); }
  int32_t I32() { return static_cast<int32_t>(file_.ReadDword()); }
  // Both values are consumed; the alternate set takes the second.
  uint32_t Pair() {
    const uint32_t normal = U32();
    const uint32_t alternate = U32();
    return graphic::GetDisplaySettings().alternateSet ? alternate : normal;
  }
  // Bytes up to and including a 0; the block's end reads as 0.
  const char* String() {
    size_t kept = 0;
    for (;;) {
      const uint8_t c = U8();
      if (c == 0) break;
      // After 510 kept bytes the last slot is overwritten each time and then becomes the
      // terminator: a 600-byte text yields 510 bytes but still consumes 601, its 0 included.
      buffer_[kept < kStringBuffer - 1 ? kept++ : kStringBuffer - 1] = static_cast<char>(c);
    }
    buffer_[kept] = '\0';
    // The buffer is reused, so the result holds only until the next String().
    return buffer_;
  }
  // `count` words of `bytes` each fit the rest of the block.
  bool Fits(uint64_t count, uint64_t bytes) const { return count * bytes <= file_.BytesLeft(); }
  // Nothing here bounds count, so callers test it with Fits before the allocation. A count of 0
  // still gets one zeroed word.
  std::unique_ptr<uint32_t[]> Words(uint32_t count) {
    auto words = std::make_unique<uint32_t[]>(count == 0 ? 1 : count);
    for (uint32_t i = 0; i < count; ++i) words[i] = U32();
    return words;
  }
  // Offers a field to the object; an extended field that was stored marks
  // its bits.
  void Offer(RecordField field, uint32_t which, uint32_t a, uint32_t b, uint32_t extendedBit = 0) {
    // The value is already consumed when the object sees it, so a class that refuses the field
    // leaves the stream in step.
    if (widget_.StoreRecordField(field, which, a, b) && extendedBit != 0) {
      widget_.propertyMask |= 0x80000000;
      widget_.extPropertyMask |= extendedBit;
    }
  }

private:
  ResourceFile& file_;
  WidgetBase& widget_;
  char buffer_[kStringBuffer] = {};
};

// The blocks cannot be reordered, because each starts reading where the one before stopped. With
// identity false, id, type and tag are consumed but dropped, so a variant is laid out by the type
// its base record set. Localised bits have their own numbering: the sound name is 0x40 in mask but
// 0x8 in localised.
bool ReadMain(WidgetBase& w, RecordStream& in, uint32_t mask, uint16_t localised, bool identity) {
  // The type decides layouts; a base record's own type byte comes first.
  auto type = [&w]() { return w.type; };
  if (mask & 0x1) {
    const uint32_t id = in.U32();
    if (identity) w.id = id;
  }
  if (mask & 0x2) {
    const uint8_t code = in.U8();
    if (identity) w.SetType(code);
  }
  if (mask & 0x4) {
    // Each binding needs three words of the table: a count of 2 passes with a length of 6, but a
    // count of 3 with a length of 8 fails, as 9 > 8.
    const uint32_t count = in.U32();
    const uint32_t length = in.U32();
    // A table whose words the block cannot hold, or with more bindings than
    // its three arrays leave room for, fails the record.
    if (!in.Fits(length, 4) || uint64_t{count} * 3 > length) return false;
    w.TakeEventTable(count, length, in.Words(length));
  }
  if (mask & 0x8) {
    const uint32_t count = in.U32();
    // Checked before the allocation, with a 64-bit product: a count of 0x40000000 needs
    // 0x100000000 bytes, which 32 bits would wrap to 0.
    if (!in.Fits(count, 4)) return false;
    w.TakeChildren(count, in.Words(count));
  }
  if (mask & 0x10) {
    const uint32_t tag = in.U32();
    if (identity) w.tag = tag;
  }
  if (mask & 0x20) w.SetText(in.String(), (localised & 0x0001) != 0);
  if (mask & 0x40) w.SetSoundName(in.String(), (localised & 0x0008) != 0);
  if (mask & 0x80) w.SetBitmapName(in.String(), (localised & 0x0002) != 0);
  if (mask & 0x100) w.SetPressedBitmapName(in.String(), (localised & 0x0004) != 0);
  if (mask & 0x200) w.SetDisabledBitmapName(in.String(), (localised & 0x0100) != 0);
  if (mask & 0x400) {
    const uint8_t v = in.U8();
    if (IsSliderType(type())) {
      in.Offer(RecordField::kSliderAlignment, 0x400, v, 0);
    } else {
      w.SetAlignment(v);
    }
  }
  // Slider-like types store one word here, the others a pair. Reading with the wrong type would
  // shift the later values by four bytes.
  if (mask & 0x800) {
    if (IsSliderLike(type())) {
      w.SetLimit(in.I32());
    } else {
      w.SetFont(in.Pair());
    }
  }
  if (mask & 0x1000) {
    // IsSliderType leaves out progress, so a progress widget reads a limit under 0x800 but a font
    // pair here.
    if (IsSliderType(type())) {
      in.Offer(RecordField::kSliderPressed, 0x1000, in.U32(), 0);
    } else {
      w.SetPressedFont(in.Pair());
    }
  }
  if (mask & 0x2000) {
    if (type() == kTypeStyle) {
      in.Offer(RecordField::kStyleField, 0x2000, in.U32(), 0);
    } else {
      w.designX = w.x = in.I32();
      w.designY = w.y = in.I32();
    }
  }
  if (mask & 0x4000) {
    const uint32_t v = in.U32();
    if (type() == kTypeStyle) {
      in.Offer(RecordField::kStyleField, 0x4000, v, 0);
    } else {
      // Width is the low half and height the high half, both signed: 0x011001E0 gives 480 by 272,
      // and a half of 0xFFFF gives -1.
      w.width = w.sizeSpecWidth = static_cast<int16_t>(v & 0xFFFF);
      w.height = w.sizeSpecHeight = static_cast<int16_t>(v >> 16);
    }
  }
  if (mask & 0x8000) {
    const uint32_t v = in.U32();
    if (type() == kTypeScreen) {
      w.typeLinkId = v;
    } else if (type() == kTypeStyle) {
      in.Offer(RecordField::kStyleField, 0x8000, v, 0);
    } else {
      w.companionId1 = v;
    }
  }
  if (mask & 0x10000) {
    const uint32_t v = in.U32();
    if (type() == kTypeListBox) {
      in.Offer(RecordField::kListItemTemplate, 0x10000, v, 0);
    } else {
      w.SetCompanion2(v, (localised & 0x0020) != 0);
    }
  }
  if (mask & 0x20000) {
    const uint32_t v = in.U32();
    if (type() == kTypeStyle) {
      // The word is consumed before the sign test, so a negative value is skipped without losing
      // step. The next bit turns away 0 as well.
      if (static_cast<int32_t>(v) >= 0) in.Offer(RecordField::kStyleField, 0x20000, v, 0);
    } else {
      w.extraPair[0] = static_cast<uint16_t>(v & 0xFFFF);
      w.extraPair[1] = static_cast<uint16_t>(v >> 16);
    }
  }
  if (mask & 0x40000) {
    const uint32_t v = in.U32();
    if (type() == kTypeStyle) {
      if (static_cast<int32_t>(v) > 0) in.Offer(RecordField::kStyleField, 0x40000, v, 0);
    } else {
      w.SetValue(static_cast<int32_t>(v), (localised & 0x0040) != 0);
    }
  }
  if (mask & 0x80000) {
    if (type() == kTypeStyle) {
      in.Offer(RecordField::kStyleField, 0x80000, in.U32(), 0);
    } else {
      w.SetColor(in.Pair());
    }
  }
  if (mask & 0x100000) {
    if (type() == kTypeStyle) {
      in.Offer(RecordField::kStyleField, 0x100000, in.U32(), 0);
    } else {
      w.SetColor2(in.Pair());
    }
  }
  if (mask & 0x200000) {
    if (type() == kTypeGradientBackground) {
      in.Offer(RecordField::kGradientColor, 0x200000, in.Pair(), 0);
    } else {
      w.vertical = in.U32() != 0 ? 1 : 0;
    }
  }
  if (mask & 0x400000) {
    const uint32_t v = in.U32();
    if (type() == kTypeTextBox) {
      in.Offer(RecordField::kTextMultiLine, 0x400000, v != 0, 0);
    } else if (type() == kTypeScreen) {
      w.typeWord = static_cast<uint16_t>(v & 0xFFFF);
    } else {
      w.SetBorderWidth(static_cast<uint16_t>(v));
    }
  }
  if (mask & 0x800000) {
    if (IsSliderLike(type())) {
      w.SetToggle(in.U32() != 0);
    } else {
      w.SetDisabledFont(in.Pair());
    }
  }
  if (mask & 0x1000000) {
    // Types other than the two below consume the word and drop it.
    const uint32_t v = in.U32();
    if (type() == kTypeSpecial13) {
      w.typeWord = static_cast<uint16_t>(v & 0xFFFF);
    } else if (type() == kTypeTextBox) {
      in.Offer(RecordField::kTextRaw, 0x1000000, v != 0, 0);
    }
  }
  if (mask & 0x2000000) w.SetPressedColor(in.Pair());
  if (mask & 0x4000000) w.SetDisabledColor(in.Pair());
  if (mask & 0x8000000) w.SetPressedColor2(in.Pair());
  if (mask & 0x10000000) w.SetDisabledColor2(in.Pair());
  if (mask & 0x20000000) {
    const uint32_t v = in.U32();
    if (type() == kTypeSpecial13) {
      w.enabled = v;
    } else {
      w.SetEnabled(v, (localised & 0x0200) != 0);
    }
  }
  if (mask & 0x40000000) w.resourceContainer = in.U32();
  return true;
}

// Where the type is tested together with the bit, other types consume no bytes for it. The
// gradient direction and range have no such test: their words are read for each type and offered
// to the object.
void ReadExtended(WidgetBase& w, RecordStream& in, uint32_t ext) {
  const uint32_t type = w.type;
  if (ext & 0x1) {
    w.designMarginTop = in.I32();
    w.designMarginBottom = in.I32();
    w.designMarginLeft = in.I32();
    w.designMarginRight = in.I32();
  }
  if ((ext & 0x2) && type == kTypeOption) w.type10Option = static_cast<uint8_t>(in.U32() & 0xFF);
  const WidgetBase::Slot slots[3] = {WidgetBase::kNormal, WidgetBase::kPressedSlot, WidgetBase::kDisabledSlot};
  for (int i = 0; i < 3; ++i) {
    // Bits 0x4, 0x8 and 0x10 select the normal, pressed and disabled slot: i = 1 tests 0x8.
    if ((ext & (0x4u << i)) == 0) continue;
    w.sharedBackgroundIds[slots[i]] = in.U32();
    // This call is given only the slot, so the id has to be stored first.
    w.UseSharedBackground(slots[i]);
    w.SetSharedBackgroundName(slots[i], in.String());
  }
  if ((ext & 0x20) && (type == kTypeVerticalBox || type == kTypeHorizontalBox || type == kTypeTableLayout)) {
    in.Offer(RecordField::kContainerCentre, 0, in.U8() != 0, 0, 0x20);
  }
  if ((ext & 0x40) && type == kTypeTableLayout) {
    // Read into a variable because C++ leaves the order of argument evaluation open: two U32()
    // calls in one argument list could swap the values. The gradient fields below do the same.
    const uint32_t rows = in.U32();
    in.Offer(RecordField::kTableShape, 0, rows, in.U32(), 0x40);
  }
  if (ext & 0x80) w.stretch = in.U8() != 0;
  if (ext & 0x100) w.fixedSize = in.U8() != 0;
  if (ext & 0x200) w.keepSize = in.U8() != 0;
  if (ext & 0x400) {
    w.attachTop = in.U8();
    w.attachBottom = in.U8();
    w.attachLeft = in.U8();
    w.attachRight = in.U8();
  }
  if ((ext & 0x800) && type == kTypeTableLayout) in.Offer(RecordField::kTableFillGrid, 0, in.U8() != 0, 0, 0x800);
  if (ext & 0x1000) w.fixedMargins = in.U8() != 0;
  if ((ext & 0x2000) && type == kTypeGradientBackground) {
    in.Offer(RecordField::kGradientSmooth, 0, in.U8(), 0, 0x2000);
  }
  if (ext & 0x4000) {
    const uint32_t a = in.U32();
    in.Offer(RecordField::kGradientDirection, 0, a, in.U32(), 0x4000);
  }
  if (ext & 0x8000) {
    const uint32_t a = in.U32();
    in.Offer(RecordField::kGradientRange, 0, a, in.U32(), 0x8000);
  }
  if (ext & 0x10000) {
    w.edgeTop = in.U8();
    w.edgeBottom = in.U8();
    w.edgeLeft = in.U8();
    w.edgeRight = in.U8();
  }
  if ((ext & 0x20000) && type == kTypeStyle) in.Offer(RecordField::kStyleFlag, 0, in.U8(), 0, 0x20000);
}

} // namespace

// A second record on the same widget replaces propertyMask and localisedMask, while the extended
// bits add up.
bool ReadWidgetRecord(WidgetBase& widget, ResourceFile& file, bool applyIdentity) {
  RecordStream in(file, widget);
  const uint32_t mask = in.U32();
  const uint16_t localised = file.ReadWord();
  widget.propertyMask = mask;
  widget.localisedMask = localised;
  if (!ReadMain(widget, in, mask, localised, applyIdentity)) return false;
  if (mask & 0x80000000) {
    const uint32_t ext = in.U32();
    widget.extPropertyMask |= ext;
    ReadExtended(widget, in, ext);
  }
  return true;
}

// Tests just five bits; others stay in propertyMask but consume nothing. Sound name and value are
// passed as not localised, whatever the localised mask says. With no counts to check, the result
// is always true.
bool ReadShortRecord(WidgetBase& widget, ResourceFile& file) {
  RecordStream in(file, widget);
  const uint32_t mask = in.U32();
  widget.propertyMask = mask;
  widget.localisedMask = file.ReadWord();
  if (mask & 0x1) widget.id = in.U32();
  if (mask & 0x2) widget.SetType(in.U8());
  if (mask & 0x10) widget.tag = in.U32();
  if (mask & 0x40) widget.SetSoundName(in.String(), false);
  if (mask & 0x40000) widget.SetValue(in.I32(), false);
  return true;
}

bool LoadWidgetFromResource(WidgetBase& widget, uint32_t container, uint32_t id, uint32_t variant) {
  widget.ReleaseAll();
  widget.Reset();
  ResourceFile* file = graphic::CurrentContainer(container);
  if (file == nullptr || !file->OpenBlock(id, 0xFFFFFFFF, 0xFFFFFFFF)) return false;
  bool loaded = ReadWidgetRecord(widget, *file, true);
  // Opening the variant moves the file to another block, so the base must be fully read by now. A
  // missing variant keeps the base result; a malformed one fails the whole load.
  if (loaded && file->OpenBlock(id, variant, 0xFFFFFFFF)) loaded = ReadWidgetRecord(widget, *file, false);
  if (!loaded) {
    widget.ReleaseAll();
    widget.Reset();
  }
  return loaded;
}

uint32_t RecordTypeCode(ResourceFile& file) {
  // Eleven bytes cover the longer layout: 4 of mask, 2 of localised mask, 4 of id, then the type
  // at offset 10. Without an id the type is at offset 6.
  uint8_t head[11] = {};
  const uint32_t got = file.Peek(head, sizeof head);
  if (got < 4) return 0;
  const uint32_t mask = uint32_t{head[0]} | (uint32_t{head[1]} << 8) | (uint32_t{head[2]} << 16) |
                        (uint32_t{head[3]} << 24);
  if ((mask & 0x2) == 0) return 0;
  const uint32_t at = (mask & 0x1) != 0 ? 10 : 6;
  return at < got ? head[at] : 0;
}

std::unique_ptr<WidgetBase> CreateWidgetFromRecord(ResourceFile& file) {
  // The type is only peeked at, so the full read below still starts at the mask.
  std::unique_ptr<WidgetBase> widget = WidgetFactory::Create(RecordTypeCode(file));
  if (!widget || !ReadWidgetRecord(*widget, file, true)) return nullptr;
  return widget;
}

uint32_t WidgetNameId(const char* name) {
  if (name == nullptr) return 0;
  // The CRC's register starts at 0x783849D8; the update takes its start
  // inverted.
  return Crc32Update(~uint32_t{0x783849D8}, name, std::strlen(name));
}

} // namespace ostrellib::ui
