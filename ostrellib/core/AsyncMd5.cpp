/*
 * Hashes a file in steps driven from outside: a Step reads one block, counts it and feeds it to
 * the MD5 context, until end of file, an error or a cancel request ends the job. The first Step
 * opens the file; once Step has returned false it must not be called again, since it could reopen
 * the file. ProgressMonitor keeps the byte count and posts progress from within Step.
 */
#include "ostrellib/core/AsyncMd5.h"

#include "platform/system/ErrorCodes.h"
#include "platform/system/Tick.h"

namespace ostrellib::core {

void ProgressMonitor::Update() {
  const uint32_t now = platform::GetTickCount();
  const uint64_t delta = bytesDone - lastReportedBytes;
  const int32_t elapsed = static_cast<int32_t>(now - lastTick);
  // With no measurable time there is no speed to divide by, so the next report moves on by twice
  // the delta and no event is posted.
  if (elapsed <= 0) {
    nextReport = bytesDone + 2 * delta;
  } else {
    // For example, 65,535 bytes in 10 ms put the next report 3,276,750 bytes ahead and give a rate
    // of 6,553,500.
    nextReport = bytesDone + delta * interval / static_cast<uint64_t>(elapsed);
    rate = static_cast<uint32_t>(delta * 1000u / static_cast<uint64_t>(elapsed));
    notifier.Post(std::make_unique<ProgressMonitorEvent>(bytesDone, rate));
  }
  lastReportedBytes = bytesDone;
  lastTick = now;
}

AsyncMd5::AsyncMd5(Athr* target, const char* path)
    : monitor_(target), path_(path ? path : ""), buffer_(65536) {}

bool AsyncMd5::Cancel() {
  cancelled_.store(true, std::memory_order_release);
  return true;
}

bool AsyncMd5::IsCancelled() {
  return cancelled_.load(std::memory_order_acquire);
}

bool AsyncMd5::Step() {
  // Leaves error_ at 0 and the digest unfinished, so the receiver must also ask IsCancelled.
  if (IsCancelled()) {
    file_.Close();
    return false;
  }
  if (!file_.IsOpen()) {
    // An empty path names no file: the file layer refuses it before the
    // system sees it, so its code is set here.
    if (path_.empty() || !file_.OpenRead(path_.c_str())) {
      error_ = path_.empty() ? platform::kErrorPathNotFound : platform::GetLastError();
      return false;
    }
    context_.Init();
  }
  int bytesRead = 0;
  const bool readOk = file_.Read(buffer_.data(), kReadSize, &bytesRead);
  lastRead_ = readOk ? bytesRead : 0;
  if (!readOk || bytesRead <= 0) {
    // End of file and a failed read both pass through Final, so only the error code tells whether
    // the digest counts.
    error_ = readOk ? 0 : static_cast<uint32_t>(file_.LastError());
    file_.Close();
    context_.Final();
    return false;
  }
  monitor_.bytesDone += static_cast<uint64_t>(lastRead_);
  if (monitor_.bytesDone >= monitor_.nextReport) {
    monitor_.Update();
  }
  context_.Update(buffer_.data(), lastRead_);
  return true;
}

} // namespace ostrellib::core
