// A log sink that keeps the messages of the modules it is attached to.
#pragma once

#include <string>
#include <vector>

#include "ostrellib/debug/LogSink.h"

class CaptureSink : public ostrellib::debug::LogSink {
public:
  explicit CaptureSink(const char* modules) : LogSink(nullptr) {
    ostrellib::debug::AttachSink(modules, ostrellib::debug::kDebug, this);
  }
  void Write(const ostrellib::debug::LogLocation&, const char*, int, unsigned, const std::string& message) override {
    messages.push_back(message);
  }
  std::vector<std::string> messages;
};
