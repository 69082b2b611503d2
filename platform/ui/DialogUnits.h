// Dialog units: positions of dialog templates, measured in quarters of the
// dialog font's average character width and eighths of its height.
#pragma once

#include <QFont>
#include <QRect>

namespace platform::ui {

struct BaseUnits {
  int x = 0;  // average character width in pixels
  int y = 0;  // character height in pixels
};

// The base units of a font: the average width of the 52 Latin letters
// (rounded) and the font's line height.
BaseUnits ComputeBaseUnits(const QFont& font);

// A rectangle given in dialog units, converted to pixels (rounded to nearest).
QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int width, int height);

} // namespace platform::ui
