// What the resource readers of the core library hand a named image block to:
// the display engine's image record (Image) implements it, and decodes the
// block as an image of the engine's own ".api" format.
#pragma once

#include <cstdint>

class Astream;

class ImageLoader {
public:
  virtual ~ImageLoader() = default;
  // The image held in memory, `length` bytes; running out of bytes fails.
  virtual bool LoadApiFromMemory(const uint8_t* data, uint32_t length) = 0;
  // The same format read from a stream.
  virtual bool LoadApiFromStream(Astream* stream) = 0;
};
