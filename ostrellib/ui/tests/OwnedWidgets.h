// A widget lookup over widgets of any class that a test hands over, which
// also creates widgets of a type under fresh ids (as a control set does for
// a table's generated cells).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetFactory.h"

namespace ostrellib::ui::testing {

class OwnedWidgets : public WidgetLookup {
public:
  OwnedWidgets() { previous_ = SetWidgetLookup(this); }
  ~OwnedWidgets() override { SetWidgetLookup(previous_); }

  // Adopts a widget under the id; returns it as its own class.
  template <typename T>
  T& Adopt(uint32_t id, std::unique_ptr<T> widget) {
    T& out = *widget;
    widget->id = id;
    widgets_[id] = std::move(widget);
    return out;
  }
  // A widget of the factory's class for the type, shown, under the id.
  WidgetBase& Make(uint32_t id, uint32_t type) {
    WidgetBase& w = Adopt(id, WidgetFactory::Create(type));
    w.SetType(type);
    w.flags |= WidgetBase::kShown;
    return w;
  }

  WidgetBase* Find(uint32_t id) override {
    auto found = widgets_.find(id);
    return found != widgets_.end() ? found->second.get() : nullptr;
  }
  WidgetBase* Create(uint32_t id) override { return Find(id); }
  bool Load(WidgetBase&, uint32_t) override { return false; }
  WidgetBase* CreateWidget(uint32_t type) override {
    if (createLimit == 0) return nullptr;
    --createLimit;
    ++created;
    return &Make(nextId_++, type);
  }
  uint32_t LandscapeDesignSize() const override { return 0; }
  uint32_t PortraitDesignSize() const override { return 0; }

  uint32_t created = 0;
  uint32_t createLimit = UINT32_MAX;

private:
  std::map<uint32_t, std::unique_ptr<WidgetBase>> widgets_;
  uint32_t nextId_ = 0x70000000;
  WidgetLookup* previous_ = nullptr;
};

} // namespace ostrellib::ui::testing
