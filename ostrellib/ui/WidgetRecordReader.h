// Widget records: every widget of a screen is described by a record, a block
// of type 0x300 of a resource container. The base record of a widget id is the
// block (id, 0xFFFFFFFF, 0xFFFFFFFF); a variant record (id, variant,
// 0xFFFFFFFF) may override some of its properties.
//
// A record is a property mask (u32), a localised mask (u16), then one value
// per set bit in increasing bit order; bit 0x80000000 adds an extended mask
// with values of its own. How a value is laid out and where it goes depends
// on the widget's type code; fields of later classes go through
// WidgetBase::StoreRecordField, so the stream stays in step for every object.
//
// The readers never read past the current block (the container's readers
// return 0 there), and a count that the block's remaining bytes cannot hold
// fails the record.
#pragma once

#include <cstdint>
#include <memory>

class ResourceFile;

namespace ostrellib::ui {

class WidgetBase;

// Reads one record from the file's current block into the widget. The id,
// type and tag apply only with applyIdentity. False when a count in the record
// does not fit the block (the widget is then partly filled: callers treat it
// as missing).
bool ReadWidgetRecord(WidgetBase& widget, ResourceFile& file, bool applyIdentity);
// The control set's short record: masks, id, type, tag, sound name and value.
bool ReadShortRecord(WidgetBase& widget, ResourceFile& file);
// Loads the widget `id` from the engine's container `container`, with the
// variant record over the base record when there is one. False (the widget
// reset) without a configuration, for an unknown container, without a base
// record or when a record is malformed.
bool LoadWidgetFromResource(WidgetBase& widget, uint32_t container, uint32_t id, uint32_t variant);
// The type code of the record at the file's current position, from the
// record's own layout (the type byte follows the masks, and the id when the
// record has one); 0 when the record carries no type.
uint32_t RecordTypeCode(ResourceFile& file);
// A widget of the right class for the record at the file's current position,
// read with its identity; null when the record is malformed.
std::unique_ptr<WidgetBase> CreateWidgetFromRecord(ResourceFile& file);
// The id of a widget resource name (a CRC-32 started from its own value);
// 0 for null.
uint32_t WidgetNameId(const char* name);

} // namespace ostrellib::ui
