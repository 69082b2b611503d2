#include "ostrellib/core/AsyncMd5.h"

#include "platform/system/Tick.h"

namespace ostrellib::core {

void ProgressMonitor::Update() {
  const uint32_t now = platform::GetTickCount();
  const uint64_t delta = bytesDone - lastReportedBytes;
  const int32_t elapsed = static_cast<int32_t>(now - lastTick);
  if (elapsed <= 0) {
    nextReport = bytesDone + 2 * delta;
  } else {
    nextReport = bytesDone + delta * interval / static_cast<uint64_t>(elapsed);
    rate = static_cast<uint32_t>(delta * 1000u / static_cast<uint64_t>(elapsed));
    notifier.Post(new ProgressMonitorEvent(bytesDone, rate));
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
  if (IsCancelled()) {
    file_.Close();
    return false;
  }
  if (!file_.IsOpen()) {
    if (!file_.Open(path_)) {
      error_ = file_.LastError();
      return false;
    }
    context_.Init();
  }
  lastRead_ = file_.Read(buffer_.data(), kReadSize);
  if (lastRead_ <= 0) {
    error_ = lastRead_ < 0 ? file_.LastError() : 0;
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
