/*
 * Keeps the process-wide connection state and works out from flags and a clock whether the
 * handheld can be reached. Init publishes a new state under the mutex, Connected and Wait judge it
 * through IsUpLocked, and Disconnect or Uninit ends it. No timer thread exists: the connection
 * comes up simply because readyAt_ has passed. Init, Uninit and Disconnect notify changed_, so
 * that sleeping waiters look at the flags again.
 */
#include "platform/rapi/Session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/rapi/DeviceError.h"
#include "platform/rapi/HandleTable.h"
#include "platform/system/ErrorCodes.h"

namespace platform::rapi {

Session& Session::Instance() {
  static Session session;
  return session;
}

// The event points back to this object, which lets the plain C function pointer find its session.
Session::Session() {
  event_.base.Wait = &Session::WaitThunk;
  event_.session = this;
}

// Succeeds for any non-null record, even with no handheld; the caller notices that only from the
// untouched result field and an event that is not signalled.
RapiResult Session::Init(RapiInit* init) {
  if (init == nullptr) {
    SetDeviceError(kErrorInvalidParameter);
    return RAPI_E_INVALIDARG;
  }
  // Built before the mutex is taken, so reading the control file does not block other calls.
  auto device = std::make_shared<Device>();
  bool present = false;
  if (const char* root = std::getenv("LMV_DEVICE_ROOT"); root != nullptr && *root != '\0') {
    std::error_code ec;
    device->root = std::filesystem::absolute(root, ec);
    present = !ec && std::filesystem::is_directory(device->root, ec);
  }
  if (present) {
    std::vector<std::string> warnings;
    device->control = ReadEmulatorControl(device->root, warnings);
    for (const std::string& w : warnings) {
      std::fprintf(stderr, "librapi: %s\n", w.c_str());
    }
  }
  const bool willConnect = present && device->control.attached;
  {
    std::lock_guard lock(mutex_);
    active_ = true;
    willConnect_ = willConnect;
    disconnected_ = false;
    written_ = 0;
    // Must come before the move below, which empties device.
    readyAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(device->control.initDelayMs);
    device_ = std::move(device);
  }
  changed_.notify_all();
  init->event = &event_.base;
  if (willConnect) {
    init->result = RAPI_S_OK;
  }
  SetDeviceError(kErrorSuccess);
  return RAPI_S_OK;
}

RapiResult Session::Uninit() {
  bool wasActive = false;
  {
    std::lock_guard lock(mutex_);
    wasActive = active_;
    active_ = false;
    willConnect_ = false;
    // Drops only the session's own reference; a call already running keeps the Device it got from
    // Connected.
    device_.reset();
  }
  changed_.notify_all();
  // Runs after the mutex is released, so the session is not locked while handles close.
  HandleTable::Instance().CloseAll();
  return wasActive ? RAPI_S_OK : RAPI_E_FAIL;
}

// The caller must hold mutex_.
bool Session::IsUpLocked(std::chrono::steady_clock::time_point now) const {
  return active_ && willConnect_ && !disconnected_ && now >= readyAt_;
}

std::shared_ptr<const Device> Session::Connected() {
  std::lock_guard lock(mutex_);
  if (!IsUpLocked(std::chrono::steady_clock::now())) {
    SetDeviceError(kErrorDeviceNotConnected);
    return nullptr;
  }
  return device_;
}

uint64_t Session::WritableBefore(uint64_t n) {
  std::lock_guard lock(mutex_);
  if (!device_ || !device_->control.disconnectAfterBytes) {
    return n;
  }
  // With a limit of 100 and 90 bytes written, a request for 25 gives 10; at or past the limit it
  // gives 0.
  const uint64_t limit = *device_->control.disconnectAfterBytes;
  const uint64_t left = written_ < limit ? limit - written_ : 0;
  return n < left ? n : left;
}

void Session::CountWritten(uint64_t n) {
  std::lock_guard lock(mutex_);
  written_ += n;
}

void Session::Disconnect() {
  {
    std::lock_guard lock(mutex_);
    disconnected_ = true;
  }
  changed_.notify_all();
}

uint32_t Session::WaitThunk(const RapiEvent* event, uint32_t timeoutMs) {
  // The cast is valid because base is the first member of Event, so both share one address.
  return reinterpret_cast<const Event*>(event)->session->Wait(timeoutMs);
}

uint32_t Session::Wait(uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_lock lock(mutex_);
  while (true) {
    const Clock::time_point now = Clock::now();
    if (!active_) {
      return RAPI_WAIT_FAILED;
    }
    // An injected disconnect also satisfies the wait; the loss then shows in Connected, which
    // returns null.
    if (IsUpLocked(now) || (willConnect_ && disconnected_)) {
      return RAPI_WAIT_OBJECT_0;
    }
    if (timeoutMs == RAPI_INFINITE) {
      if (willConnect_) {
        changed_.wait_until(lock, readyAt_);
      } else {
        changed_.wait(lock);
      }
      continue;
    }
    // Measured from the start of the call, so early wake-ups do not lengthen the wait. A timeout
    // of 0 tests the state once.
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    if (now >= deadline) {
      return RAPI_WAIT_TIMEOUT;
    }
    // Sleeps until the earlier moment. With a 500 ms delay and a 2000 ms timeout it wakes at about
    // 500 and reports the connection; with a 200 ms timeout it gives up at 200.
    changed_.wait_until(lock, willConnect_ && readyAt_ < deadline ? readyAt_ : deadline);
  }
}

} // namespace platform::rapi
