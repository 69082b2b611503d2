// Writing one colour with one weight over a run of RGB565 pixels: the inner
// loop of every fill in the display engine (the renderer's rectangles, the
// raster painter's rectangles, polygons and lines). Compiled on its own with
// loop vectorisation, so a run costs about what a memory fill of it costs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrellib::graphic {

// `count` pixels from `pixels` take colour c with weight w (0..16) as
// BlendRgb565 gives them. With an opacity run (laid out like the pixels) a
// pixel whose opacity byte is 0 takes c unblended and the byte becomes w;
// any other byte becomes max(byte, w). Weight 0 leaves pixels without an
// opacity plane alone.
void FillSpan565(uint16_t* pixels, uint8_t* opacity, size_t count, uint16_t c, uint8_t w);

// `count` pixels from `pixels` take the colours of `source` (a row of an
// image), each with the weight of its alpha byte, AlphaToWeight of it times
// `weight` / 16, as BlendRgb565 gives them: a row of an image with an alpha
// channel (a label's text) drawn on a frame without an opacity plane.
void BlendAlphaRow565(uint16_t* pixels, const uint16_t* source, const uint8_t* alpha, size_t count, uint8_t weight);

} // namespace ostrellib::graphic
