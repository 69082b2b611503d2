// A unit of work run step by step on a job thread.
#pragma once

#include <cstdint>

namespace ostrellib::core {

class Notifier;

class IJob {
public:
  // One bounded piece of work; true = more steps wanted, false = done
  // (finished, cancelled or failed).
  virtual bool Step() = 0;
  virtual ~IJob() = default;
  // A job that can stop itself records the request and returns true; false
  // asks the thread manager to end it from outside.
  virtual bool Cancel() { return false; }
  virtual bool IsCancelled() { return false; }
  // A bit naming the kind of job (0x400 the file checksum job).
  virtual uint32_t GetJobType() { return 0; }
};

// What a requester hands to the thread manager to start a job. Belongs to
// the job thread once StartJob accepted it; the job thread owns the job
// until it has posted the job's finished event.
struct JobStartRequest {
  IJob* job = nullptr;
  Notifier* doneNotifier = nullptr;
  uint32_t tag = 0;
  uint32_t startTick = 0;
};

} // namespace ostrellib::core
