// The connection to the emulated handheld: what CeRapiInitEx starts and every
// other call checks.
//
// Initialisation reads LMV_DEVICE_ROOT and the control file. The connection
// is up once InitDelayMs has passed after it, when a handheld is attached and
// the device root is a folder; it stays up until CeRapiUninit or an injected
// disconnect. The initialisation event is signalled when it comes up; with no
// handheld it never is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/rapi/EmulatorControl.h"
#include "platform/rapi/RapiTypes.h"

namespace platform::rapi {

struct Device {
  std::filesystem::path root;
  EmulatorControl control;
};

class Session {
public:
  static Session& Instance();

  RapiResult Init(RapiInit* init);
  RapiResult Uninit();

  // The handheld while the connection is up; otherwise null with the
  // device's last error set to "not connected".
  std::shared_ptr<const Device> Connected();

  // How many of n bytes may still be written before an injected disconnect.
  uint64_t WritableBefore(uint64_t n);
  // Counts bytes written in this connection.
  void CountWritten(uint64_t n);
  // The handheld goes away: every call fails from now on.
  void Disconnect();

private:
  struct Event {
    RapiEvent base;  // first member: the handle points here
    Session* session;
  };

  Session();
  static uint32_t WaitThunk(const RapiEvent* event, uint32_t timeoutMs);
  uint32_t Wait(uint32_t timeoutMs);
  bool IsUpLocked(std::chrono::steady_clock::time_point now) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  Event event_;
  bool active_ = false;
  bool willConnect_ = false;
  bool disconnected_ = false;
  std::chrono::steady_clock::time_point readyAt_;
  uint64_t written_ = 0;
  std::shared_ptr<const Device> device_;
};

} // namespace platform::rapi
