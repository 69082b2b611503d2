/*
 * Derives the base units from a font and scales template positions by them, x by quarters and y by
 * eighths.
 */
#include "platform/ui/DialogUnits.h"

#include <QFontMetrics>

namespace platform::ui {

namespace {

// value × numerator / denominator, rounded half away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
  // Multiplied in 64 bits so that large values do not overflow. For 7 units at base 6, (42 + 2) /
  // 4 = 11; for -7 it is -11.
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

BaseUnits ComputeBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  BaseUnits units;
  // Halves with rounding: an advance of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
  units.x = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  units.y = metrics.height();
  if (units.x <= 0) units.x = 1;
  if (units.y <= 0) units.y = 1;
  return units;
}

QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int width, int height) {
  return QRect(ScaleRounded(x, units.x, 4), ScaleRounded(y, units.y, 8), ScaleRounded(width, units.x, 4),
               ScaleRounded(height, units.y, 8));
}

} // namespace platform::ui
