/*
 * Manages an Image's buffers and plays its animation. Allocate sets up the pixels and durations,
 * AllocateAlpha then adds a plane of matching size, and SetFrame keeps framePixels and frameAlpha
 * pointing at the current frame inside them. Animate turns elapsed clock time into a frame index
 * and switches through SetFrame.
 */
#include "ostrellib/graphic/Image.h"

void Image::Free(bool decodeBuffersOnly) {
  palette.reset();
  paletteCount = 0;
  if (decodeBuffersOnly) {
    return;
  }
  pixels.reset();
  alpha.reset();
  durations.reset();
  width = height = 0;
  frameCount = currentFrame = 0;
  framePixels = nullptr;
  frameAlpha = nullptr;
  lastTime = remaining = 0;
  frameChanged = 0;
  cacheKey[0] = cacheKey[1] = 0;
  refCount = 0;
}

bool Image::Allocate(uint32_t newWidth, uint32_t newHeight, uint32_t frames) {
  // Each product stays below 2^64: the frame's size below 2^32 x 2^32, the
  // total below 2^26 x 2^32.
  const uint64_t frameSize = uint64_t{newWidth} * newHeight;
  if (frameSize == 0 || frames == 0 || frameSize > kMaxPixels || frameSize * frames > kMaxPixels) {
    return false;
  }
  const uint64_t total = frameSize * frames;
  // Both buffers are held in locals until they exist, so a failure leaves the record untouched.
  ImageBuffer<uint16_t> newPixels = MakeImageBuffer<uint16_t>(total);
  ImageBuffer<uint32_t> newDurations = MakeImageBuffer<uint32_t>(frames);
  if (newPixels == nullptr || newDurations == nullptr) {
    return false;
  }
  width = newWidth;
  height = newHeight;
  pixels = std::move(newPixels);
  durations = std::move(newDurations);
  alpha.reset();  // an earlier plane no longer fits
  framePixels = pixels.get();
  frameAlpha = nullptr;
  frameCount = frames;
  currentFrame = 0;
  lastTime = remaining = 0;
  frameChanged = 0;
  cacheKey[0] = cacheKey[1] = 0;
  refCount = 0;
  return true;
}

bool Image::AllocateAlpha() {
  if (pixels == nullptr) {
    return false;
  }
  ImageBuffer<uint8_t> plane = MakeImageBuffer<uint8_t>(FrameSize() * frameCount);
  if (plane == nullptr) {
    return false;
  }
  alpha = std::move(plane);
  frameAlpha = alpha.get() + FrameSize() * currentFrame;
  return true;
}

bool Image::AllocatePalette(uint32_t count) {
  palette = MakeImageBuffer<uint16_t>(count);
  paletteCount = palette != nullptr ? count : 0;
  // A count of 0 succeeds with no palette; otherwise a failed allocation makes the two counts
  // differ.
  return paletteCount == count;
}

bool Image::MakeGreyPalette(uint32_t count) {
  if (!AllocatePalette(count)) {
    return false;
  }
  // One entry is black alone (the ramp's step would divide by zero).
  const uint32_t step = count > 1 ? 255 / (count - 1) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // For 16 entries the step is 17, giving 0, 17, 34 and so on to 255.
    const uint32_t grey = (step * i) & 0xFF;
    palette[i] = Rgb888ToRgb565((grey << 16) | (grey << 8) | grey);
  }
  return true;
}

void Image::SetFrame(uint32_t index) {
  if (index >= frameCount || index == currentFrame) {
    return;
  }
  currentFrame = index;
  framePixels = pixels.get() + FrameSize() * index;
  if (alpha != nullptr) {
    frameAlpha = alpha.get() + FrameSize() * index;
  }
}

bool Image::Animate(uint32_t now) {
  if (frameCount == 0 || durations == nullptr) {
    frameChanged = 0;
    return false;
  }
  if (lastTime == 0) {
    SetFrame(0);
    lastTime = now;
    remaining = durations[0];
    frameChanged = 1;
    return true;
  }
  if (durations[currentFrame] == 0) {
    frameChanged = 0;
    return false;
  }
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
  uint32_t elapsed = now - lastTime;
  uint32_t i = currentFrame;
  // The time of one whole cycle when no frame holds for ever: a long pause
  // skips whole cycles at once instead of stepping through them.
  uint64_t cycle = 0;
  // UINT64_MAX marks that some frame has duration 0, so there is no cycle to skip.
  for (uint32_t f = 0; f < frameCount && cycle != UINT64_MAX; ++f) {
    cycle = durations[f] != 0 ? cycle + durations[f] : UINT64_MAX;
  }
  // With durations 100 and 50, frame 0 current, 30 remaining and 200 elapsed: 170 is left on
  // entering frame 1, less one cycle of 150 makes 20, and frame 1 stays with 30 remaining.
  while (elapsed != 0) {
    if (elapsed < remaining) {
      remaining -= elapsed;
      break;
    }
    if (durations[i] == 0) {
      remaining = 0;
      break;
    }
    elapsed -= remaining;
    i = i + 1 < frameCount ? i + 1 : 0;
    remaining = durations[i];
    if (cycle != UINT64_MAX && elapsed >= cycle) {
      elapsed = static_cast<uint32_t>(elapsed % cycle);
    }
  }
  // Must be compared before SetFrame changes currentFrame. Coming round to the same frame counts
  // as no change.
  frameChanged = i != currentFrame ? 1 : 0;
  SetFrame(i);
  lastTime = now;
  return frameChanged != 0;
}

uint32_t Image::Compact() {
  Free(true);
  // Two frames of 10 x 10 with alpha count 400 bytes of pixels, 200 of alpha and 8 of durations,
  // besides the record itself.
  const uint64_t planeSize = FrameSize() * frameCount;
  uint64_t size = sizeof(Image);
  if (pixels != nullptr) {
    size += 2 * planeSize;
  }
  if (alpha != nullptr) {
    size += planeSize;
  }
  if (durations != nullptr) {
    size += 4 * uint64_t{frameCount};
  }
  return static_cast<uint32_t>(size);
}
