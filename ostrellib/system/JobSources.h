// The event-loop sources that run jobs: the job starter takes a start
// message and makes a job source, which steps the job once per loop turn
// and posts its finished event.
#pragma once

#include <cstdint>

#include "ostrellib/core/IJob.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/eventloop/EventLoopSource.h"

namespace ostrellib::system {

constexpr uint32_t kMessageStartJob = 0x401;
constexpr uint32_t kStartJobWParam = 0x81;
constexpr uint32_t kMessageStopJob = 0x402;

class JobStarterLoopSource : public eventloop::EventLoopSource, public core::ListenerBase {
public:
  static constexpr int32_t kPriority = 4000;

  JobStarterLoopSource();
  bool Prepare(int* timeoutMs) override;
  // Accepts 0x401 with wParam 0x81: makes the job source and frees the request.
  bool Check() override;
  bool Dispatch() override;
};

class JobLoopSource : public eventloop::EventLoopSource {
public:
  static constexpr int32_t kPriority = 5500;

  explicit JobLoopSource(const core::JobStartRequest& request);
  // Deletes the job when it never ended (the loop went away under it).
  ~JobLoopSource() override;

  int Attach(eventloop::EventLoop* loop) override;
  bool Prepare(int* timeoutMs) override;
  bool Check() override;
  bool Dispatch() override;

private:
  void Finish();

  core::IJob* job_;
  core::Notifier* doneNotifier_;
  uint32_t tag_;
  uint32_t startTick_;
  bool done_ = false;
};

} // namespace ostrellib::system
