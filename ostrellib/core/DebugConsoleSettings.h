// Settings of the on-screen debug console of the display and routing engines
// (section [Console] of the settings file), and the console channels that the
// engines declare.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ostrellib/core/Astring.h"

class Aini;

// A console channel of an engine: one static object per channel, linked into a
// process-wide list by its constructor.
struct DebugConsoleChannel {
  explicit DebugConsoleChannel(const char* channelName);
  DebugConsoleChannel(const DebugConsoleChannel&) = delete;
  DebugConsoleChannel& operator=(const DebugConsoleChannel&) = delete;
  ~DebugConsoleChannel();

  const char* name;
  int32_t column = -1;  // -1: not shown
  DebugConsoleChannel* next = nullptr;
};

// The most recently declared channel, or null.
DebugConsoleChannel* FirstDebugConsoleChannel();

struct DebugConsoleSettings {
  uint8_t rows = 3;
  uint8_t columns = 3;
  int32_t width = 300;
  int32_t height = 70;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  bool engineFlag = false;
  bool enabled = false;
  std::array<Astring, 9> texts;

  // The record, read from the settings file on the first call.
  static DebugConsoleSettings* Instance();
  // Reads section "Console" (writing missing keys' defaults into the
  // in-memory settings) and assigns the channels their columns.
  void Read(Aini& ini);
  // Test seam: the next Instance() reads the settings again.
  static void ResetForTesting();
};
