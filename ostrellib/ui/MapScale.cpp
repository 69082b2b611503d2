/*
 * Turns a zoom position into one scale number, then derives the ground resolution and the tilt
 * from it. The tilt functions build on TiltExcess, so the flat and tilted cases switch at the same
 * scale.
 */
#include "ostrellib/ui/MapScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrellib::ui {

int32_t ScaleOf(int32_t layer, int32_t subLevel) {
  return 64 * (kMaxZoomLayer - layer) + 8 * (kSubLevels - 1 - subLevel);
}

uint32_t UnitsPerPixel(int32_t scale) {
  const double units =
      std::round(kNearestUnitsPerPixel * std::exp2(static_cast<double>(kNearestScale - scale) / 64.0));
  if (!(units >= 1.0)) return 1;
  // Checked before the cast, because converting a double that is out of range is undefined.
  if (units >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(units);
}

int32_t TiltExcess(int32_t scale, int32_t perspectiveBase) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{scale} - perspectiveBase, INT32_MIN, INT32_MAX));
}

bool IsTilted(int32_t scale, int32_t perspectiveBase) {
  return TiltExcess(scale, perspectiveBase) >= kTiltThreshold;
}

int32_t PitchDegrees(int32_t scale, int32_t perspectiveBase) {
  if (!IsTilted(scale, perspectiveBase)) return 0;
  // Multiplies before dividing to keep precision: scale 1016 over base 900 gives excess 116, so 20
  // + 53 x 3 / 4 = 59.
  const int64_t pitch = kMinPitch + (int64_t{TiltExcess(scale, perspectiveBase)} - kTiltThreshold) * 3 / 4;
  return static_cast<int32_t>(std::min<int64_t>(kMaxPitch, pitch));
}

}  // namespace ostrellib::ui
