// A log sink that keeps every line it hears, for tests that check what was
// logged. Made without modules it hears nothing until the test attaches it
// (ostrellib::debug::AttachSink); made with a module list it is attached to
// those modules at once. Either way it is detached when it goes.
//
//   lmv::testing::CaptureSink sink("PackageDb;PackageParser");
//   ...
//   EXPECT_TRUE(sink.Heard("Incompatible database version 7."));
//   EXPECT_EQ(sink.lines.back().function, "updaterlib::PackageDatabase::Init");
//
// Threads: modules call Write on whichever thread logs, so writes are
// serialised and the queries below take the same lock. Read `lines` directly
// only once the threads that log are done.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ostrellib/debug/Log.h"
#include "ostrellib/debug/LogSink.h"

namespace lmv::testing {

struct LoggedLine {
  std::string module;
  int level = 0;
  std::string message;
  std::string function;
  int line = 0;

  // "<module>:<level>:<message>", e.g. "HttpRequest:1:Request parameter must have name."
  std::string Text() const;
};

class CaptureSink : public ostrellib::debug::LogSink {
public:
  // Attached to no module yet.
  CaptureSink();
  // Attached to the listed modules ("A;B", "ALL", "ALLBUT,A") up to `level`.
  explicit CaptureSink(const char* modules, int level = ostrellib::debug::kDebug);

  void Write(const ostrellib::debug::LogLocation& location, const char* moduleName, int level, unsigned threadId,
             const std::string& message) override;

  // The messages alone, in the order heard.
  std::vector<std::string> Messages() const;
  // Whether a line's message is exactly `message`.
  bool Has(const std::string& message) const;
  // Whether a line's Text() holds `text`.
  bool Heard(const std::string& text) const;

  // Every line, in the order heard.
  std::vector<LoggedLine> lines;

private:
  mutable std::mutex lock_;
};

} // namespace lmv::testing
