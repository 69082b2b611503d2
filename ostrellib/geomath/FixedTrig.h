// Sine, cosine and the bearing of a vector in fixed point, without floating
// point at run time: the map view, the position code and the distances use
// them in map units.
//
// The tables are generated once, on first use, in double precision:
//   sine table     s[0..1440], s[i] = floor(2^24 x sin(i/16 degrees)): 16 rows
//                  per degree, so whole degree d (0 to 90) is s[16 x d]
//   arctangent     t[0..1024], t[i] = floor(degrees(atan(i/1024)) x 256)
// Angles of AngleOfVector are in 1/256 degree: a full turn is 92,160.
#pragma once

#include <cstdint>

inline constexpr int kSineTableSize = 1441;
inline constexpr int kArctanTableSize = 1025;
inline constexpr int32_t kFixedOne = 1 << 24;        // sin(90 degrees) in the sine table
inline constexpr int32_t kAngleQuarterTurn = 0x5A00;      // 90 degrees in 1/256 degree
inline constexpr int32_t kAngleHalfTurn = 0xB400;
inline constexpr int32_t kAngleThreeQuarterTurn = 0x10E00;
inline constexpr int32_t kAngleFullTurn = 0x16800;

const int32_t* SineTable();
const int32_t* ArctanTable();

// Sine and cosine of whole degrees x 2^24. Any degree is taken modulo 360;
// 0 to 90 come straight from the table.
int32_t SinDegrees(int32_t degrees);
int32_t CosDegrees(int32_t degrees);

// The bearing of (dx, dy) in 1/256 degree, measured from +dy (0) towards +dx
// (a quarter turn); it can reach a full turn just west of +dy. (0, 0) is 0.
// The ratio of the components is formed in 64 bits, so any 32-bit vector
// gives its bearing.
int32_t AngleOfVector(int32_t dx, int32_t dy);
