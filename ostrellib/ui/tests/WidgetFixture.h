// A resource container written for the widget tests: widget records under
// their ids (and variants), pictures under their names, opened mapped or as a
// stream and made the engine's configuration while the fixture lives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "tests/display/WidgetRecordWriter.h"

namespace ostrellib::ui::testing {

using widget_records::Bytes;
using widget_records::RecordWriter;

class TestContainer {
public:
  void Record(uint32_t id, const Bytes& record, uint32_t variant = 0xFFFFFFFF) { records_[{id, variant}] = record; }
  // A record under all three keys (a screen's overlay of a widget).
  void Overlay(uint32_t id, uint32_t second, uint32_t third, const Bytes& record) {
    overlays_[{id, second, third}] = record;
  }
  void Picture(const std::string& name, const Bytes& bytes) { pictures_[name] = bytes; }
  void IconVariant(uint32_t variant) { iconVariant_ = variant; }
  // Writes the container and opens it; it serves as `identifier` of the
  // engine's configuration until the container is destroyed.
  ResourceFile& Open(bool mapped, uint32_t identifier = graphic::kDefaultContainer);
  ~TestContainer();

private:
  std::map<std::pair<uint32_t, uint32_t>, Bytes> records_;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Bytes> overlays_;
  std::map<std::string, Bytes> pictures_;
  std::unique_ptr<ResourceFile> file_;
  graphic::EngineConfiguration configuration_;
  const graphic::EngineConfiguration* previous_ = nullptr;
  bool installed_ = false;
  uint32_t iconVariant_ = 0;
};

// An ".api" picture of one colour, `frames` frames.
Bytes SolidPicture(uint32_t width, uint32_t height, uint32_t frames = 1);

// Resolves ids to widgets that a test owns.
class TestLookup : public WidgetLookup {
public:
  TestLookup() { previous_ = SetWidgetLookup(this); }
  ~TestLookup() override { SetWidgetLookup(previous_); }
  WidgetBase& Add(uint32_t id, uint32_t type = 8);
  WidgetBase* Find(uint32_t id) override;
  WidgetBase* Create(uint32_t id) override { return Find(id); }
  bool Load(WidgetBase&, uint32_t) override { return false; }
  uint32_t LandscapeDesignSize() const override { return landscape; }
  uint32_t PortraitDesignSize() const override { return portrait; }

  uint32_t landscape = 480 | (272u << 16);
  uint32_t portrait = 272 | (480u << 16);

private:
  std::map<uint32_t, std::unique_ptr<WidgetBase>> widgets_;
  WidgetLookup* previous_ = nullptr;
};

} // namespace ostrellib::ui::testing
