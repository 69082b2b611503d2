/*
 * Appends each logged line to one vector under a mutex and answers queries by scanning that vector
 * from the oldest line on, under the same mutex. The constructors differ only in whether the sink
 * attaches itself to modules.
 */
#include "tests/support/CaptureSink.h"

namespace lmv::testing {

std::string LoggedLine::Text() const { return module + ":" + std::to_string(level) + ":" + message; }

CaptureSink::CaptureSink() : LogSink("capture") {}

CaptureSink::CaptureSink(const char* modules, int level) : LogSink("capture") {
  ostrellib::debug::AttachSink(modules, level, this);
}

void CaptureSink::Write(const ostrellib::debug::LogLocation& location, const char* moduleName, int level, unsigned,
                        const std::string& message) {
  std::lock_guard<std::mutex> hold(lock_);
  // A std::string cannot be built from a null pointer, so a location without a function is kept as
  // an empty name.
  lines.push_back({moduleName, level, message, location.function != nullptr ? location.function : "", location.line});
}

std::vector<std::string> CaptureSink::Messages() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> messages;
  for (const LoggedLine& line : lines) {
    messages.push_back(line.message);
  }
  return messages;
}

bool CaptureSink::Has(const std::string& message) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const LoggedLine& line : lines) {
    if (line.message == message) {
      return true;
    }
  }
  return false;
}

bool CaptureSink::Heard(const std::string& text) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const LoggedLine& line : lines) {
    // The match may span the parts: "Db:1:" finds a level 1 line of a module ending in Db.
    if (line.Text().find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

} // namespace lmv::testing
