// The end of a job, posted on the notifier its requester named. The receiver
// owns the job from then on and deletes it.
#pragma once

#include <cstdint>

#include "ostrellib/core/Event.h"
#include "ostrellib/core/IJob.h"

namespace ostrellib::core {

class JobFinishedEvent : public Event {
public:
  JobFinishedEvent(IJob* job, uint32_t tag, uint32_t startTick, uint32_t endTick)
      : job(job), tag(tag), startTick(startTick), endTick(endTick) {}

  IJob* job;
  uint32_t tag;
  uint32_t startTick;
  uint32_t endTick;
};

} // namespace ostrellib::core
