// The base of every event passed between threads and components.
#pragma once

#include <cstdint>

namespace ostrellib::core {

class Notifier;

class Event {
public:
  Event() = default;
  virtual ~Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // The notifier the event was posted on; null until posted.
  Notifier* notifier = nullptr;
  // Which life of that address the notifier was (see Notifier::DeliverPosted).
  uint64_t notifierSerial = 0;
};

// Marks an object that events can be delivered to (library threads).
class NotifiedBase {};

} // namespace ostrellib::core
