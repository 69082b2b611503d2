// ActionQueue: the engine's queue of widgets' event tables while their
// bindings run. Running a widget's bindings appends a copy of its event table
// (the table's layout is WidgetBase's: action ids, event codes, argument
// starts, then the argument words) and walks it binding by binding; a binding
// that names a macro widget saves the walk's position as a frame of six words
// on the same array, runs the macro's table above it, and restores the frame.
//
// The array grows to used + length + 10 words when a table does not fit, and
// by 15 words when a frame does not fit. The nesting depth is the number of
// frames saved and not yet restored; it is bounded (kMaxDepth), so bindings
// that name their own macro, directly or through others, end instead of
// recursing without end. With no frame saved nothing below the current table
// can be reached again, so a table appended then starts the queue over.
//
// Thread model: the engine's thread; no locks.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrellib::ui {

class ActionQueue {
public:
  static constexpr uint32_t kFrameWords = 6;
  static constexpr uint32_t kMaxArguments = 128;
  static constexpr uint32_t kMaxDepth = 32;
  // Growth when a table, or a frame, does not fit.
  static constexpr uint32_t kTableSlack = 10;
  static constexpr uint32_t kFrameGrowth = 15;

  // One binding taken from the current table.
  struct Binding {
    uint32_t actionId = 0;
    uint32_t argumentCount = 0;
    uint32_t arguments[kMaxArguments] = {};
  };

  // Appends a copy of an event table of `count` bindings and `length` words
  // and makes it the current table (cursor 0); at depth 0 the queue starts
  // over first. False, changing nothing, when the table has no bindings or
  // its three arrays don't fit in it.
  bool Append(const uint32_t* table, uint32_t count, uint32_t length);

  // Takes the next binding of the current table whose event code is the
  // queue's, moving the cursor past it and past the bindings of other codes.
  // At the table's end the table is dropped (words used go back to its
  // start, no table is current) and the result is false.
  bool Next(Binding* out);

  // Forgets every table and frame. The depth stays: the walks still running
  // find their frames gone as they unwind (RestoreFrame).
  void Clear();

  // Where SaveFrame put a frame.
  struct FrameMark {
    uint32_t position = 0;
    uint32_t generation = 0;
  };
  // Pushes the walk's position with the id of the current screen (0 for
  // none), {table start, event code, binding count, cursor, words used,
  // screen id}, one level deeper; false, saving nothing, at kMaxDepth.
  bool SaveFrame(uint32_t screenId, FrameMark* frame);
  // Pops the frame together with everything above it, one level up. Unless
  // the queue was cleared since, the event code comes back; the walk is
  // restored only when the frame was saved on `screenId`. Otherwise the
  // queue is cleared and the result is false: the walk it described was
  // ended, or belongs to a screen no longer current.
  bool RestoreFrame(FrameMark frame, uint32_t screenId);

  // The event code whose bindings run (0: the bindings of code 0).
  uint32_t eventCode = 0;

  uint32_t WordsUsed() const { return used_; }
  uint32_t Capacity() const { return static_cast<uint32_t>(words_.size()); }
  uint32_t BindingCount() const { return bindingCount_; }
  uint32_t Cursor() const { return cursor_; }
  uint32_t TableStart() const { return tableStart_; }
  uint32_t Depth() const { return depth_; }
  const uint32_t* Words() const { return words_.data(); }

private:
  void Reserve(uint32_t capacity);

  std::vector<uint32_t> words_;
  uint32_t used_ = 0;
  uint32_t bindingCount_ = 0;
  uint32_t cursor_ = 0;
  uint32_t tableStart_ = 0;
  uint32_t depth_ = 0;
  // Grows with every Clear, so that a frame saved before one is known gone.
  uint32_t generation_ = 0;
};

} // namespace ostrellib::ui
