/*
 * Converts millimetres and kilograms to the wanted unit and writes the number and its unit into
 * `out`, replacing what was there and returning it.
 */
#include "ostrellib/ui/UnitFormat.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "ostrellib/core/Translator.h"

namespace ostrellib::ui {
namespace {

int ClampToInt(double v) {
  // The negated comparison also catches NaN, which compares false with everything; casting it or
  // an out-of-range value to int would be undefined.
  if (!(v > INT32_MIN)) return INT32_MIN;
  return v < INT32_MAX ? static_cast<int>(v) : INT32_MAX;
}

} // namespace

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
double RoundHalfUp(double x) { return std::floor(x + 0.5); }

Astring& FormatLength(Astring& out, bool imperial, int32_t millimetres, uint8_t precision, bool withoutUnit) {
  out = "";
  if (!imperial) {
    const float metres = static_cast<float>(millimetres) / 1000.0f;
    out.AppendDouble(metres, precision);
    if (!withoutUnit) out.Append(UnitTextOf(UnitText::kMetres));
    return out;
  }
  const double feet = millimetres / 304.8;
  const double whole = std::trunc(feet);
  out.AppendInt(static_cast<int>(whole));
  out.Append("'");
  // Inches are cut off, not rounded, so they can't reach 12: 1,800 mm is 5.9055 feet, and 0.9055 *
  // 12 = 10.87 gives 5'10".
  out.AppendInt(static_cast<int>((feet - whole) * 12));
  out.Append("\"");
  return out;
}

Astring& FormatWeight(Astring& out, bool imperial, int32_t kilograms, uint8_t precision) {
  out = "";
  if (imperial) {
    // From about 974 million kilograms on, the pounds exceed an int and are clamped.
    out.AppendInt(ClampToInt(RoundHalfUp(kilograms * 2.2046225)));
    out.Append(UnitTextOf(UnitText::kPounds));
    return out;
  }
  Astring number;
  number.AppendDouble(kilograms / 1000.0, precision);
  std::string digits = number.c_str();
  // Only decimals lose their trailing zeros: 20 tonnes stay "20".
  if (digits.find('.') != std::string::npos) {
    // "2.500" becomes "2.5", while "3.000" becomes "3." and then loses its point below.
    digits.erase(digits.find_last_not_of('0') + 1);
    if (!digits.empty() && digits.back() == '.') digits.pop_back();
  }
  out = digits.c_str();
  out.Append(UnitTextOf(UnitText::kTonnes));
  return out;
}

} // namespace ostrellib::ui
