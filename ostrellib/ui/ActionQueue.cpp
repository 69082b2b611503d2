#include "ostrellib/ui/ActionQueue.h"

#include <algorithm>

namespace ostrellib::ui {
namespace {

// No honest nesting of widgets' tables comes near this many words.
constexpr uint64_t kMaxQueueWords = 0x3FFFFFFF;

// The six words of a saved frame, in order.
enum QueueFrameWord {
  kFrameTableStart,
  kFrameEventCode,
  kFrameBindingCount,
  kFrameCursor,
  kFrameWordsUsed,
  kFrameScreenId,
};

} // namespace

void ActionQueue::Reserve(uint32_t capacity) {
  if (capacity > words_.size()) words_.resize(capacity);
}

bool ActionQueue::Append(const uint32_t* table, uint32_t count, uint32_t length) {
  if (table == nullptr || count == 0 || uint64_t{count} * 3 > length) return false;
  const uint32_t start = depth_ == 0 ? 0 : used_;
  if (uint64_t{start} + length + kTableSlack > kMaxQueueWords) return false;
  if (start + length > Capacity()) Reserve(start + length + kTableSlack);
  std::copy_n(table, length, words_.begin() + start);
  tableStart_ = start;
  used_ = start + length;
  bindingCount_ = count;
  cursor_ = 0;
  return true;
}

bool ActionQueue::Next(Binding* out) {
  while (cursor_ < bindingCount_) {
    const uint32_t i = cursor_++;
    const uint32_t* t = words_.data() + tableStart_;
    if (t[bindingCount_ + i] != eventCode) continue;
    // The current table is the last thing on the queue; starts past its end
    // are held there, and no binding reaches past the next one's start.
    const uint32_t data = 3 * bindingCount_;
    const uint32_t dataLength = used_ - tableStart_ - data;
    const uint32_t first = std::min(t[2 * bindingCount_ + i], dataLength);
    const uint32_t end = i + 1 < bindingCount_ ? std::min(t[2 * bindingCount_ + i + 1], dataLength) : dataLength;
    out->actionId = t[i];
    out->argumentCount = std::min(end > first ? end - first : 0, kMaxArguments);
    std::copy_n(t + data + first, out->argumentCount, out->arguments);
    return true;
  }
  if (bindingCount_ > 0) used_ = tableStart_;
  bindingCount_ = 0;
  cursor_ = 0;
  return false;
}

void ActionQueue::Clear() {
  used_ = bindingCount_ = cursor_ = tableStart_ = 0;
  ++generation_;
}

bool ActionQueue::SaveFrame(uint32_t screenId, FrameMark* frame) {
  if (depth_ >= kMaxDepth) return false;
  ++depth_;
  if (used_ + kFrameWords > Capacity()) Reserve(Capacity() + kFrameGrowth);
  uint32_t* f = words_.data() + used_;
  f[kFrameTableStart] = tableStart_;
  f[kFrameEventCode] = eventCode;
  f[kFrameBindingCount] = bindingCount_;
  f[kFrameCursor] = cursor_;
  f[kFrameWordsUsed] = used_;
  f[kFrameScreenId] = screenId;
  *frame = FrameMark{used_, generation_};
  used_ += kFrameWords;
  // Nothing runs above the frame until a table is appended there.
  tableStart_ = used_;
  bindingCount_ = cursor_ = 0;
  return true;
}

bool ActionQueue::RestoreFrame(FrameMark frame, uint32_t screenId) {
  if (depth_ > 0) --depth_;
  if (frame.generation != generation_ || uint64_t{frame.position} + kFrameWords > used_) {
    Clear();
    return false;
  }
  const uint32_t* f = words_.data() + frame.position;
  eventCode = f[kFrameEventCode];
  if (f[kFrameScreenId] != screenId) {
    Clear();
    return false;
  }
  tableStart_ = f[kFrameTableStart];
  bindingCount_ = f[kFrameBindingCount];
  cursor_ = f[kFrameCursor];
  used_ = f[kFrameWordsUsed];
  return true;
}

} // namespace ostrellib::ui
