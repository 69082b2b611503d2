/*
 * Runs one thread's sources in turns. A turn without a pending message prepares the list sources,
 * waits, fetches and dispatches; a turn with a message left over skips the wait and the fetch.
 * PrepareSources leaves in prepareLimit_ how many list sources it asked, and CheckAndDispatch
 * looks no further. Both rely on sources_ staying sorted by priority. Descriptor groups are index
 * ranges into one array, so a change to the array has to shift the later ranges and then hand out
 * fresh pointers.
 */
#include "ostrellib/eventloop/EventLoop.h"

#include <algorithm>
#include <set>

#include "ostrellib/debug/Log.h"
#include "ostrellib/eventloop/EventLoopSource.h"

LMV_DEFINE_LOG_MODULE(g_logEventLoop, "EventLoop");

namespace ostrellib::eventloop {

EventLoop::EventLoop(Athr* owner, platform::MessageQueue* queue) : owner_(owner), queue_(queue) {}

EventLoop::~EventLoop() {
  for (EventLoopSource* source : sources_) {
    RemoveAllDescriptors(source);
  }
  while (!sources_.empty()) {
    EventLoopSource* source = sources_.front();
    const bool owned = source->OwnedByLoop();
    source->Detach();
    if (!sources_.empty() && sources_.front() == source) {  // a source whose Detach did not unlink it
      sources_.erase(sources_.begin());
    }
    if (owned) {
      delete source;
    }
  }
  // A source stands in the map once per number it claims; the set keeps one with two numbers from
  // being deleted twice. It also keeps this walk intact while Detach erases map entries.
  std::set<EventLoopSource*> messageSources;
  for (const auto& entry : messageSources_) {
    messageSources.insert(entry.second);
  }
  for (EventLoopSource* source : messageSources) {
    const bool owned = source->OwnedByLoop();
    source->Detach();
    if (owned) {
      delete source;
    }
  }
  messageSources_.clear();
}

bool EventLoop::Run() {
  if ((sources_.empty() && messageSources_.empty()) || !queue_) {
    return false;
  }
  quit_.store(false, std::memory_order_release);
  while (!IsQuitting()) {
    Iterate();
  }
  return true;
}

void EventLoop::Iterate() {
  int timeout = -1;
  if (!pending_) {
    if (PrepareSources(INT32_MAX, timeout)) {
      timeout = 0;
    }
    Wait(timeout);
    Fetch();
    currentMessageSource_ = pending_ ? MessageSourceFor(current_.message) : nullptr;
  } else {
    currentMessageSource_ = MessageSourceFor(current_.message);
    // While a message for a source of priority 1000 is pending, a list source of 1500 is not even
    // prepared, but one of 1000 or less may still go first. A message without a source holds none
    // back.
    PrepareSources(currentMessageSource_ ? currentMessageSource_->Priority() : INT32_MAX, timeout);
  }
  CheckAndDispatch();
}

void EventLoop::Wait(int timeout) {
  if (!queue_) {
    return;
  }
  if (descriptors_.empty()) {
    if (!queue_->Peek(nullptr)) {
      queue_->Wait(timeout);
    }
    return;
  }
  // With descriptors the wait happens also while a message is queued (then
  // without sleeping), so that a busy queue never hides a ready descriptor.
  for (EventLoopDescriptor& descriptor : descriptors_) {
    descriptor.occurred = 0;
  }
  queue_->WaitWithDescriptors(queue_->Peek(nullptr) ? 0 : timeout, descriptors_.data(), descriptors_.size());
}

bool EventLoop::PrepareSources(int32_t limit, int& timeout) {
  bool anyReady = false;
  std::size_t i = 0;
  for (; i < sources_.size(); ++i) {
    EventLoopSource* source = sources_[i];
    if (source->Priority() > limit) {
      break;
    }
    int t = -1;
    if (source->Prepare(&t)) {
      anyReady = true;
    }
    // The shortest sleep asked for wins and a negative answer sets no bound: answers of 30, -1 and
    // 20 leave 20.
    if (t >= 0 && (t < timeout || timeout < 0)) {
      timeout = t;
    }
  }
  prepareLimit_ = i;
  return anyReady;
}

void EventLoop::Fetch() {
  if (!queue_ || !queue_->Peek(nullptr)) {
    return;
  }
  platform::ThreadMessage message;
  for (;;) {
    if (queue_->Get(message)) {
      current_ = message;
      pending_ = true;
      return;
    }
    // Get returning false means quit, but reading goes on until a message is held or the queue is
    // empty. A message found behind the quit becomes pending without being dispatched in this
    // turn, and TakePendingMessage can still hand it out.
    quit_.store(true, std::memory_order_release);
    if (!queue_->Peek(nullptr)) {
      return;
    }
  }
}

void EventLoop::CheckAndDispatch() {
  if (IsQuitting()) {
    return;
  }
  // In a turn that waited, the sources were prepared before the message was known, so its source's
  // priority has to be applied here as well.
  const int32_t limit = currentMessageSource_ ? currentMessageSource_->Priority() : INT32_MAX;
  const std::size_t end = std::min(prepareLimit_, sources_.size());
  for (std::size_t i = 0; i < end; ++i) {
    EventLoopSource* source = sources_[i];
    if (source->Priority() > limit) {
      break;
    }
    if (source->Check()) {
      // Behind its equals, so that sources of one priority take turns.
      std::size_t last = i;
      while (last + 1 < end && sources_[last + 1]->Priority() <= source->Priority()) {
        ++last;
      }
      // With priorities A10, B10, C10, D20 and A ready, the order becomes B, C, A, D. This happens
      // before the dispatch because Dispatch may add or remove sources, after which i could point
      // elsewhere.
      std::rotate(sources_.begin() + static_cast<std::ptrdiff_t>(i),
                  sources_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  sources_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      DispatchSource(source);
      return;
    }
  }
  if (!pending_) {
    return;
  }
  if (currentMessageSource_) {
    if (currentMessageSource_->Check()) {
      // The source has to call ConsumeMessage itself; otherwise the message is still pending in
      // the next turn.
      DispatchSource(currentMessageSource_);
    }
    return;  // refused: stays pending for the next turn
  }
  if (current_.message != kMessageStopJob && unclaimed_) {
    // Copied and consumed before the call, so a handler that turns the loop again does not meet
    // this message a second time or have it overwritten while reading it.
    const platform::ThreadMessage message = current_;
    ConsumeMessage();
    unclaimed_(message);
    return;
  }
  ConsumeMessage();
}

void EventLoop::DispatchSource(EventLoopSource* source) {
  const bool owned = source->OwnedByLoop();
  if (!source->Dispatch()) {
    source->Detach();
    if (owned) {
      delete source;
    }
    return;
  }
  // What occurred on its descriptors has been served: until the next wait
  // looks again (a turn that finds a message pending does not wait), the
  // source must not see it once more.
  int count = 0;
  // Looked up only after Dispatch, which may have changed the descriptors and so moved the group.
  EventLoopDescriptor* group = GetSourceDescriptors(source, &count);
  for (int i = 0; i < count; ++i) {
    group[i].occurred = 0;
  }
}

bool EventLoop::AddSource(EventLoopSource* source) {
  if (source->IsMessageSource()) {
    for (const uint32_t* id = source->MessageIds(); *id != kEndOfMessageIds; ++id) {
      messageSources_[*id] = source;
    }
    return true;
  }
  if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) {
    return false;
  }
  // Inserts behind equal priorities: a new 20 among 10, 20, 20, 30 lands at index 3.
  auto position = std::upper_bound(sources_.begin(), sources_.end(), source->Priority(),
                                   [](int32_t priority, const EventLoopSource* s) { return priority < s->Priority(); });
  sources_.insert(position, source);
  AddAllDescriptors(source);
  return true;
}

bool EventLoop::RemoveSource(EventLoopSource* source) {
  // Keeps the rest of the turn from calling a source that may be deleted right after its removal.
  if (source == currentMessageSource_) {
    currentMessageSource_ = nullptr;
  }
  if (source->IsMessageSource()) {
    bool found = false;
    for (auto it = messageSources_.begin(); it != messageSources_.end();) {
      if (it->second == source) {
        it = messageSources_.erase(it);
        found = true;
      } else {
        ++it;
      }
    }
    return found;
  }
  RemoveAllDescriptors(source);
  auto it = std::find(sources_.begin(), sources_.end(), source);
  if (it == sources_.end()) {
    return false;
  }
  // Keeps the limit on the same prepared sources: with a limit of 3, removing index 1 leaves 2,
  // while removing index 4 changes nothing.
  if (static_cast<std::size_t>(it - sources_.begin()) < prepareLimit_) {
    --prepareLimit_;
  }
  sources_.erase(it);
  return true;
}

void EventLoop::ConsumeMessage() {
  // From here on CurrentMessage returns null, so a source must read the payload first. The next
  // turn waits and fetches again.
  pending_ = false;
  currentMessageSource_ = nullptr;
}

bool EventLoop::TakePendingMessage(platform::ThreadMessage* out) {
  if (!pending_) {
    return false;
  }
  *out = current_;
  ConsumeMessage();
  return true;
}

void EventLoop::AddAllDescriptors(EventLoopSource* source) {
  const std::vector<EventLoopDescriptor>& own = source->Descriptors();
  if (descriptorGroups_.count(source) != 0) {
    LMV_LOG_FN(g_logEventLoop, debug::kWarning, "ostrellib::eventloop::EventLoop::AddAllDescriptors",
               "Source descriptor %p have already added something on EventLoop", static_cast<const void*>(source));
  } else if (!own.empty()) {
    descriptorGroups_[source] = DescriptorGroup{descriptors_.size(), own.size()};
    descriptors_.insert(descriptors_.end(), own.begin(), own.end());
  }
  // The insertion may reallocate the array, so groups whose index did not change need new pointers
  // too.
  TellDescriptorPositions();
}

void EventLoop::RemoveAllDescriptors(EventLoopSource* source) {
  auto group = descriptorGroups_.find(source);
  if (group == descriptorGroups_.end()) {
    return;
  }
  const DescriptorGroup removed = group->second;
  descriptorGroups_.erase(group);
  const auto first = descriptors_.begin() + static_cast<std::ptrdiff_t>(removed.first);
  descriptors_.erase(first, first + static_cast<std::ptrdiff_t>(removed.count));
  source->DescriptorsMoved(nullptr, 0);
  // With groups starting at 0, 1 and 3, removing the two entries at 1 brings the last group from 3
  // to 1.
  MoveGroupsFrom(removed.first, -static_cast<std::ptrdiff_t>(removed.count));
  TellDescriptorPositions();
}

void EventLoop::AddDescriptor(EventLoopSource* source, const EventLoopDescriptor& descriptor) {
  auto group = descriptorGroups_.find(source);
  if (group == descriptorGroups_.end()) {
    descriptorGroups_[source] = DescriptorGroup{descriptors_.size(), 1};
    descriptors_.push_back(descriptor);
  } else {
    const std::size_t end = group->second.first + group->second.count;
    // Done while the starts are still the old ones. The source's own group stays put because it
    // has at least one entry and so starts before end; the group behind it, if any, starts exactly
    // there.
    MoveGroupsFrom(end, 1);
    ++group->second.count;
    descriptors_.insert(descriptors_.begin() + static_cast<std::ptrdiff_t>(end), descriptor);
  }
  TellDescriptorPositions();
}

void EventLoop::RemoveDescriptor(EventLoopSource* source, const EventLoopDescriptor& descriptor) {
  auto group = descriptorGroups_.find(source);
  if (group == descriptorGroups_.end()) {
    return;
  }
  const std::size_t end = group->second.first + group->second.count;
  const auto first = descriptors_.begin() + static_cast<std::ptrdiff_t>(group->second.first);
  const auto last = descriptors_.begin() + static_cast<std::ptrdiff_t>(end);
  const auto kept =
      std::remove_if(first, last, [&](const EventLoopDescriptor& d) { return d.handle == descriptor.handle; });
  const auto removed = static_cast<std::size_t>(last - kept);
  if (removed == 0) {
    return;
  }
  descriptors_.erase(kept, last);
  group->second.count -= removed;
  // An emptied group must not remain: its start would equal its end, and a later AddDescriptor
  // would shift the group itself.
  if (group->second.count == 0) {
    descriptorGroups_.erase(group);
    source->DescriptorsMoved(nullptr, 0);
  }
  MoveGroupsFrom(end, -static_cast<std::ptrdiff_t>(removed));
  TellDescriptorPositions();
}

EventLoopDescriptor* EventLoop::GetSourceDescriptors(EventLoopSource* source, int* count) {
  auto group = descriptorGroups_.find(source);
  if (group == descriptorGroups_.end()) {
    if (count) {
      *count = 0;
    }
    return nullptr;
  }
  if (count) {
    *count = static_cast<int>(group->second.count);
  }
  return descriptors_.data() + group->second.first;
}

void EventLoop::MoveGroupsFrom(std::size_t position, std::ptrdiff_t delta) {
  for (auto& [source, group] : descriptorGroups_) {
    if (group.first >= position) {
      group.first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(group.first) + delta);
    }
  }
}

void EventLoop::TellDescriptorPositions() {
  // An override of DescriptorsMoved must not change the loop's descriptors, since that would
  // re-enter this walk.
  for (auto& [source, group] : descriptorGroups_) {
    source->DescriptorsMoved(descriptors_.data() + group.first, static_cast<int>(group.count));
  }
}

EventLoopSource* EventLoop::MessageSourceFor(uint32_t message) const {
  auto it = messageSources_.find(message);
  return it == messageSources_.end() ? nullptr : it->second;
}

} // namespace ostrellib::eventloop
