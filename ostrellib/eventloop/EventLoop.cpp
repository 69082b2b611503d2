#include "ostrellib/eventloop/EventLoop.h"

#include <algorithm>
#include <set>

#include "ostrellib/eventloop/EventLoopSource.h"

namespace ostrellib::eventloop {

EventLoop::EventLoop(Athr* owner, platform::MessageQueue* queue) : owner_(owner), queue_(queue) {}

EventLoop::~EventLoop() {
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
    if (queue_ && !queue_->Peek(nullptr)) {
      queue_->Wait(timeout);
    }
    Fetch();
    currentMessageSource_ = pending_ ? MessageSourceFor(current_.message) : nullptr;
  } else {
    currentMessageSource_ = MessageSourceFor(current_.message);
    PrepareSources(currentMessageSource_ ? currentMessageSource_->Priority() : INT32_MAX, timeout);
  }
  CheckAndDispatch();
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
      DispatchSource(currentMessageSource_);
    }
    return;  // refused: stays pending for the next turn
  }
  if (current_.message != kMessageStopJob && unclaimed_) {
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
  auto position = std::upper_bound(sources_.begin(), sources_.end(), source->Priority(),
                                   [](int32_t priority, const EventLoopSource* s) { return priority < s->Priority(); });
  sources_.insert(position, source);
  return true;
}

bool EventLoop::RemoveSource(EventLoopSource* source) {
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
  auto it = std::find(sources_.begin(), sources_.end(), source);
  if (it == sources_.end()) {
    return false;
  }
  if (static_cast<std::size_t>(it - sources_.begin()) < prepareLimit_) {
    --prepareLimit_;
  }
  sources_.erase(it);
  return true;
}

void EventLoop::ConsumeMessage() {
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

EventLoopSource* EventLoop::MessageSourceFor(uint32_t message) const {
  auto it = messageSources_.find(message);
  return it == messageSources_.end() ? nullptr : it->second;
}

} // namespace ostrellib::eventloop
