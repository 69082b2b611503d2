// Lengths and weights as texts for the user, in metric or imperial units,
// with the unit words of the installed translator (see Translator.h).
#pragma once

#include <cstdint>

#include "ostrellib/core/Astring.h"

namespace ostrellib::ui {

// floor(x + 0.5).
double RoundHalfUp(double x);
// Metric: metres with `precision` decimals, then the metres unit unless
// `withoutUnit`. Imperial: whole feet, "'", whole inches of the rest, "\"".
Astring& FormatLength(Astring& out, bool imperial, int32_t millimetres, uint8_t precision, bool withoutUnit);
// Metric: tonnes with at most `precision` decimals (trailing zeros of the
// decimals and a bare point removed), then the tonnes unit. Imperial: whole
// pounds, rounded half up, then the pounds unit.
Astring& FormatWeight(Astring& out, bool imperial, int32_t kilograms, uint8_t precision);

} // namespace ostrellib::ui
