// A control set over a container written by the widget-record writer, made
// the widget lookup while the fixture lives, with an image cache, on a
// 480 x 272 screen.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui::testing {

class ControlSetFixture : public ::testing::Test {
protected:
  ControlSetFixture() {
    previousCache_ = graphic::SetImageCache(&cache_);
    previous_ = SetWidgetLookup(&set_);
    SetScreenSize(480, 272);
  }
  ~ControlSetFixture() override {
    SetWidgetLookup(previous_);
    graphic::SetImageCache(previousCache_);
  }

  // Writes the container; the set loads from it.
  ResourceFile& Open() { return container_.Open(false, graphic::kFourthContainer); }
  WidgetBase* W(uint32_t id) { return set_.Find(id); }
  // A plain shown widget (type 8) with children.
  static Bytes Box(uint32_t id, std::vector<uint32_t> children = {}) {
    RecordWriter r;
    r.Id(id).Type(8).Size(40, 20);
    if (!children.empty()) r.Children(children);
    return r.Build();
  }
  static Bytes Screen(uint32_t id, std::vector<uint32_t> children = {}, uint16_t localised = 0) {
    RecordWriter r;
    r.Id(id).Type(11).Localised(localised);
    if (!children.empty()) r.Children(children);
    return r.Build();
  }

  // The cache outlives the widgets, which give their images back to it.
  graphic::ImageCache cache_;
  graphic::ImageCache* previousCache_ = nullptr;
  TestContainer container_;
  ActrlSez set_;
  WidgetLookup* previous_ = nullptr;
};

} // namespace ostrellib::ui::testing
