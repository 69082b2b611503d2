#include "ostrellib/eventloop/EventLoopSource.h"

#include "ostrellib/eventloop/EventLoop.h"

namespace ostrellib::eventloop {

EventLoopSource::EventLoopSource(int32_t priority, const char* name, const uint32_t* messageIds)
    : priority_(priority), name_(name), messageIds_(messageIds) {}

EventLoopSource::~EventLoopSource() {
  if (loop_) {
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

} // namespace ostrellib::eventloop
