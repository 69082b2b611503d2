/*
 * Keeps a source and its loop in step: attaching, detaching and descriptor changes are passed on
 * to the loop, while the source holds its own descriptor list, which survives a Detach and is
 * registered again by the next Attach.
 */
#include "ostrellib/eventloop/EventLoopSource.h"

#include <algorithm>

#include "ostrellib/eventloop/EventLoop.h"

namespace ostrellib::eventloop {

EventLoopSource::EventLoopSource(int32_t priority, const char* name, const uint32_t* messageIds)
    : priority_(priority), name_(name), messageIds_(messageIds) {}

EventLoopSource::~EventLoopSource() {
  if (loop_) {
    // The derived part is already destroyed here, so the loop's DescriptorsMoved call reaches the
    // empty base version and not an override.
    loop_->RemoveSource(this);
    loop_ = nullptr;
  }
}

int EventLoopSource::Attach(EventLoop* loop) {
  loop_ = loop;
  loop->AddSource(this);
  return 0;
}

void EventLoopSource::Detach() {
  if (loop_) {
    loop_->RemoveSource(this);
  }
  loop_ = nullptr;
}

bool EventLoopSource::AddDescriptor(const EventLoopDescriptor& descriptor) {
  descriptors_.push_back(descriptor);
  if (loop_) {
    loop_->AddDescriptor(this, descriptor);
  }
  return true;
}

bool EventLoopSource::RemoveDescriptor(const EventLoopDescriptor& descriptor) {
  if (loop_) {
    loop_->RemoveDescriptor(this, descriptor);
  }
  const auto kept = std::remove_if(descriptors_.begin(), descriptors_.end(),
                                   [&](const EventLoopDescriptor& d) { return d.handle == descriptor.handle; });
  const bool removed = kept != descriptors_.end();
  descriptors_.erase(kept, descriptors_.end());
  return removed;
}

void EventLoopSource::DescriptorsMoved(EventLoopDescriptor*, int) {}

} // namespace ostrellib::eventloop
