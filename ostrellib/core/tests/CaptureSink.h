// A log sink that keeps the messages it hears, for tests.
#pragma once

#include <string>
#include <vector>

#include "ostrellib/debug/LogSink.h"

class CaptureSink : public ostrellib::debug::LogSink {
public:
  CaptureSink() : LogSink("capture") {}
  void Write(const ostrellib::debug::LogLocation&, const char* moduleName, int level, unsigned,
             const std::string& message) override {
    // Level 2 from module "Aini" with the text "bad" is kept as "Aini:2:bad".
    lines.push_back(std::string(moduleName) + ":" + std::to_string(level) + ":" + message);
  }
  // Searches the whole stored line, so the part may also match the module name or the level, not
  // just the message.
  bool Heard(const std::string& part) const {
    for (const std::string& line : lines) {
      if (line.find(part) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  std::vector<std::string> lines;
};
