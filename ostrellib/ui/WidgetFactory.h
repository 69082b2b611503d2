// The widget factory: the object of the right class for a type code. Codes
// without a class of their own make plain widgets.
#pragma once

#include <cstdint>
#include <memory>

namespace ostrellib::ui {

class WidgetBase;

class WidgetFactory {
public:
  // A new widget for the type code (its type is set by its record or its
  // class); null when it cannot be allocated.
  static std::unique_ptr<WidgetBase> Create(uint32_t type);
};

} // namespace ostrellib::ui
