// A sink that keeps what it receives, for the logging tests.
#pragma once

#include <string>
#include <vector>

#include "ostrellib/debug/LogSink.h"

namespace ostrellib::debug::testing {

struct CapturedLine {
  std::string module;
  int level;
  std::string message;
  std::string function;
  int line;
};

class CaptureSink : public LogSink {
public:
  CaptureSink() : LogSink("capture") {}
  void Write(const LogLocation& location, const char* moduleName, int level, unsigned,
             const std::string& message) override {
    lines.push_back({moduleName, level, message, location.function, location.line});
  }
  std::vector<CapturedLine> lines;
};

} // namespace ostrellib::debug::testing
