// The map engine as the display tests drive it: a TestEngine that answers
// handler actions from a table and logs every call the engine makes to the
// application, and an EngineHarness that gives it a frame of a given size,
// a raster painter drawing into that frame and a memory presenter standing
// in for the window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ostrellib/graphic/MemoryPresenter.h"
#include "ostrellib/raster/RasterPainter.h"
#include "ostrellib/ui/A3Dengine.h"

namespace display_testing {

// One call of the engine to the application.
struct EngineCall {
  std::string operation;         // "HandleAction" or "PlaySound"
  uint32_t actionId = 0;
  std::vector<uint32_t> args;
  uint32_t widgetId = 0;
  bool handled = false;
  std::string soundName;         // the clip's name ("" without a clip or name)
};

class TestEngine : public ostrellib::ui::A3Dengine {
public:
  // HandleAction's answers by action id; ids not listed are refused.
  std::map<uint32_t, bool> actions;
  std::vector<EngineCall> calls;

  bool HandleAction(uint32_t actionId, uint32_t argCount, uint32_t* args, uint32_t widgetId) override;
  void PlaySound(const Asound* clip) override;

  // One line per call: "HandleAction 0x<id> [0x<arg> ...] widget 0x<id> -> 1"
  // or "PlaySound <name>".
  std::vector<std::string> Log() const;
};

class EngineHarness {
public:
  // An engine with a width x height frame, the painter attached to it (fonts
  // may be null: no text) and the presenter set; the engine's instance is
  // not set.
  EngineHarness(int32_t width, int32_t height, ostrellib::graphic::FontService* fonts = nullptr,
                ostrellib::graphic::FontTable fontTable = {});

  ostrellib::graphic::MemoryPresenter presenter;
  ostrellib::raster::RasterPainter painter;
  TestEngine engine;
};

}  // namespace display_testing
