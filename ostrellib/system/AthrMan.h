// The process-wide pool of job threads: starts jobs on idle threads
// (creating a thread when none is idle), cancels them, and stops the pool.
// Used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/core/IJob.h"
#include "ostrellib/system/Athr.h"

class AthrMan {
public:
  static constexpr uint32_t kJobThreadStackSize = 262144;

  // Becomes the process-wide manager.
  explicit AthrMan(int unused = 0);
  // Stops every thread and clears the process-wide pointer.
  virtual ~AthrMan();
  AthrMan(const AthrMan&) = delete;
  AthrMan& operator=(const AthrMan&) = delete;

  static AthrMan* Instance();

  // Runs the job on an idle job thread. On true the request belongs to the
  // job thread; on false it stays with the caller.
  bool StartJob(ostrellib::core::JobStartRequest* request);
  // One attempt: the first idle thread takes the job.
  bool Nastartuj(ostrellib::core::JobStartRequest* request);
  // Adds one more job thread.
  bool AnotherThreadCount();
  // Starts the thread (ownership passes) and adds it to the pool.
  bool AddThread(Athr* thread);
  // Stops the running job: through its own Cancel, else by message 0x402.
  // typeMask 0 selects any kind. True when a thread ran it.
  bool CancelJob(ostrellib::core::IJob* job, uint32_t typeMask);
  // Ends every thread: quit, 50 ms polls, HardStop after 5000 ms.
  void StopAll();

  virtual Athr* NewThread();

  std::size_t ThreadCount() const { return threads_.size(); }
  Athr* ThreadAt(std::size_t index) const { return threads_[index].get(); }
  std::size_t AbandonedCount() const { return abandoned_.size(); }

private:
  std::vector<std::unique_ptr<Athr>> threads_;
  // Threads that did not end: kept alive for good, since they may still run.
  std::vector<std::unique_ptr<Athr>> abandoned_;
};
