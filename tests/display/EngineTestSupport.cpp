/*
 * Stands in for the application behind the map engine and wires the engine to a frame in memory.
 * Calls that the engine makes to the application land in TestEngine's list in the order they
 * arrive, and Log turns that list into lines a test can compare. EngineHarness joins engine,
 * painter and presenter, which refer to each other by pointer and so have to live together.
 */
#include "tests/display/EngineTestSupport.h"

#include <cstdio>
#include <utility>

#include "ostrellib/graphic/Asound.h"

namespace display_testing {
namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

bool TestEngine::HandleAction(uint32_t actionId, uint32_t argCount, uint32_t* args, uint32_t widgetId) {
  EngineCall call;
  call.operation = "HandleAction";
  call.actionId = actionId;
  // The arguments are copied because the array belongs to the caller. A null array is logged as
  // having no arguments, whatever argCount says.
  if (args != nullptr) call.args.assign(args, args + argCount);
  call.widgetId = widgetId;
  const auto found = actions.find(actionId);
  // Looked up with find, so that asking for an unlisted action does not add it to the table.
  call.handled = found != actions.end() && found->second;
  calls.push_back(call);
  return call.handled;
}

void TestEngine::PlaySound(const Asound* clip) {
  EngineCall call;
  call.operation = "PlaySound";
  // A missing clip and a clip without a name both leave the name empty, and the call is still
  // logged.
  if (clip != nullptr && clip->Name() != nullptr) call.soundName = clip->Name()->c_str();
  calls.push_back(std::move(call));
}

std::vector<std::string> TestEngine::Log() const {
  std::vector<std::string> lines;
  for (const EngineCall& call : calls) {
    if (call.operation == "PlaySound") {
      lines.push_back("PlaySound " + call.soundName);
      continue;
    }
    // Action 16 with arguments 1 and 2 on widget 5, when handled, reads "HandleAction 0x00000010
    // [0x00000001 0x00000002] widget 0x00000005 -> 1".
    std::string line = call.operation + " " + Hex(call.actionId) + " [";
    for (size_t k = 0; k < call.args.size(); ++k) line += (k == 0 ? "" : " ") + Hex(call.args[k]);
    line += "] widget " + Hex(call.widgetId) + " -> " + (call.handled ? "1" : "0");
    lines.push_back(std::move(line));
  }
  return lines;
}

EngineHarness::EngineHarness(int32_t width, int32_t height, ostrellib::graphic::FontService* fonts,
                             ostrellib::graphic::FontTable fontTable)
    : presenter(static_cast<uint32_t>(width), static_cast<uint32_t>(height)), painter(fonts, std::move(fontTable)) {
  // The frame has to exist before the painter is attached, because Attach takes the pointer to its
  // pixels. The engine is declared last in the harness and so destroyed first, while the painter
  // and presenter it points to are still alive.
  engine.CreateFrame(width, height);
  painter.Attach(engine.FramePixels(), nullptr, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0);
  engine.SetPainter(&painter);
  engine.SetPresenter(&presenter);
}

}  // namespace display_testing
