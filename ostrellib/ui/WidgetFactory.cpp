/*
 * Turns a widget type code into a new object of the matching class, which the caller then owns.
 * Codes without a case get a plain WidgetBase, so an unknown code still yields a usable widget and
 * is not reported as an error.
 */
#include "ostrellib/ui/WidgetFactory.h"

#include <new>

#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/ColorPickers.h"
#include "ostrellib/ui/Containers.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/Progress.h"
#include "ostrellib/ui/Slider.h"
#include "ostrellib/ui/TextBox.h"

namespace ostrellib::ui {

std::unique_ptr<WidgetBase> WidgetFactory::Create(uint32_t type) {
  switch (type) {
    // With nothrow, running out of memory for the object gives a null pointer, so callers must
    // test the result. An exception thrown inside a constructor would still get through.
    case kTypeSet: return std::unique_ptr<WidgetBase>(new (std::nothrow) Set());
    case kTypeStyle: return std::unique_ptr<WidgetBase>(new (std::nothrow) Style());
    case kTypeBitmapBackground: return std::unique_ptr<WidgetBase>(new (std::nothrow) BitmapBackground());
    case kTypeSolidBackground: return std::unique_ptr<WidgetBase>(new (std::nothrow) SolidBackground());
    case kTypeGradientBackground: return std::unique_ptr<WidgetBase>(new (std::nothrow) GradientBackground());
    case kTypeTextBox: return std::unique_ptr<WidgetBase>(new (std::nothrow) TextBox());
    case kTypeEditBox: return std::unique_ptr<WidgetBase>(new (std::nothrow) EditBox());
    case kTypeSlider: return std::unique_ptr<WidgetBase>(new (std::nothrow) Slider());
    case kTypeProgress: return std::unique_ptr<WidgetBase>(new (std::nothrow) Progress());
    case kTypeHue: return std::unique_ptr<WidgetBase>(new (std::nothrow) Hue());
    case kTypeSaturation: return std::unique_ptr<WidgetBase>(new (std::nothrow) Saturation());
    case kTypeBrightness: return std::unique_ptr<WidgetBase>(new (std::nothrow) Brightness());
    case kTypeVerticalBox: return std::unique_ptr<WidgetBase>(new (std::nothrow) VerticalBox());
    case kTypeHorizontalBox: return std::unique_ptr<WidgetBase>(new (std::nothrow) HorizontalBox());
    case kTypeTableLayout: return std::unique_ptr<WidgetBase>(new (std::nothrow) TableLayout());
    // The constructor is not told the code, so the caller has to set the type on the widget
    // afterwards.
    default: return std::unique_ptr<WidgetBase>(new (std::nothrow) WidgetBase());
  }
}

} // namespace ostrellib::ui
