/*
 * Open turns the collected records and pictures into a container file, opens it and installs a
 * copy of the engine's configuration that points at it; the destructor puts the previous one back.
 * Whatever the container should hold, and the icon variant, must therefore be set before Open.
 * SolidPicture supplies encoded pictures for it, and TestLookup owns widgets by id.
 */
#include "ostrellib/ui/tests/WidgetFixture.h"

#include <atomic>

#include "tests/images/ApiEncoder.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui::testing {

ResourceFile& TestContainer::Open(bool mapped, uint32_t identifier) {
  static std::atomic<int> serial{0};
  archive_fixtures::ContainerBuilder builder;
  for (const auto& [key, bytes] : records_) builder.AddNumbered(key.first, key.second, 0xFFFFFFFF, bytes);
  for (const auto& [key, bytes] : overlays_) {
    builder.AddNumbered(std::get<0>(key), std::get<1>(key), std::get<2>(key), bytes);
  }
  for (const auto& [name, bytes] : pictures_) builder.AddNamed(name.c_str(), bytes);
  const std::string path = archive_fixtures::TempPath("widgets" + std::to_string(serial++) + ".res");
  archive_fixtures::WriteFile(path, builder.Build());
  file_ = std::make_unique<ResourceFile>(mapped);
  file_->Open(path.c_str());
  const graphic::EngineConfiguration* current = graphic::GetDisplaySettings().configuration;
  // Starting from the current configuration keeps its other containers and settings in force.
  if (current != nullptr) configuration_ = *current;
  const int slot = identifier == graphic::kDefaultContainer   ? 0
                   : identifier == graphic::kPoiIconContainer ? 1
                   : identifier == graphic::kThirdContainer   ? 2
                                                              : 3;
  configuration_.containers[slot] = file_.get();
  configuration_.iconVariant = iconVariant_;
  // Saved on the first Open alone: on a second one the current configuration is this object's own,
  // and restoring that would leave the engine with a pointer to a destroyed member.
  if (!installed_) previous_ = current;
  installed_ = true;
  SetEngineConfiguration(&configuration_);
  return *file_;
}

TestContainer::~TestContainer() {
  if (installed_) SetEngineConfiguration(previous_);
}

Bytes SolidPicture(uint32_t width, uint32_t height, uint32_t frames) {
  // Seeded from the size, so equal arguments give the same random sequence.
  std::mt19937 random(width * 31 + height);
  api_fixtures::ApiPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colours = {0xF800, 0x07E0};
  for (uint32_t f = 0; f < frames; ++f) {
    picture.colourIndex.push_back(std::vector<uint32_t>(width * height, f % 2));
    picture.durations.push_back(10);
  }
  api_fixtures::ShapeCounts counts{};
  return api_fixtures::EncodeApi(picture, random, &counts);
}

WidgetBase& TestLookup::Add(uint32_t id, uint32_t type) {
  auto widget = std::make_unique<WidgetBase>();
  widget->id = id;
  widget->SetType(type);
  // The widget itself stays where it is when its pointer moves into the map, so this reference
  // remains valid until the id is added again or the lookup goes.
  WidgetBase& out = *widget;
  widgets_[id] = std::move(widget);
  return out;
}

WidgetBase* TestLookup::Find(uint32_t id) {
  auto found = widgets_.find(id);
  return found != widgets_.end() ? found->second.get() : nullptr;
}

} // namespace ostrellib::ui::testing
