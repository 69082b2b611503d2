// The MD5 checksum of a whole file as a job: one read of up to 65,535 bytes
// per step, with progress events about twice a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ostrellib/core/Event.h"
#include "ostrellib/core/IJob.h"
#include "ostrellib/core/Md5.h"
#include "ostrellib/core/Notifier.h"
#include "ostrellib/files/Afile.h"

namespace ostrellib::core {

class ProgressMonitorEvent : public Event {
public:
  ProgressMonitorEvent(uint64_t bytesDone, uint32_t rate) : bytesDone(bytesDone), rate(rate) {}
  uint64_t bytesDone;
  uint32_t rate;  // bytes per second
};

// Predicts from the measured speed how many bytes the next report is due
// at, so the clock is read once per report only.
struct ProgressMonitor {
  explicit ProgressMonitor(Athr* target) : notifier(target) {}
  void Update();

  uint64_t bytesDone = 0;
  uint64_t nextReport = 1;
  uint64_t lastReportedBytes = 0;
  uint32_t lastTick = 0;
  uint32_t interval = 500;
  uint32_t rate = 0;
  Notifier notifier;
};

class AsyncMd5 : public IJob {
public:
  static constexpr uint32_t kJobType = 0x400;
  static constexpr int32_t kReadSize = 65535;

  // Progress events go to listeners of Progress() on `target`'s thread.
  AsyncMd5(Athr* target, const char* path);

  bool Step() override;
  bool Cancel() override;
  bool IsCancelled() override;
  uint32_t GetJobType() override { return kJobType; }

  Notifier& Progress() { return monitor_.notifier; }
  uint32_t Error() const { return error_; }
  // The digest; valid when the job ended with Error() 0 and not cancelled.
  const char* HexDigest() { return context_.HexDigest(); }
  uint64_t BytesDone() const { return monitor_.bytesDone; }

private:
  ProgressMonitor monitor_;
  Md5Context context_;
  std::string path_;
  Afile file_;
  std::vector<uint8_t> buffer_;
  int32_t lastRead_ = 0;
  std::atomic<bool> cancelled_{false};
  uint32_t error_ = 0;
};

} // namespace ostrellib::core
