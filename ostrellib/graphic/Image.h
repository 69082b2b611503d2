// An image of the display engine, loaded from the engine's own image format
// (a 12-byte header that begins with the format's magic word, then palettes
// and rows). The engine's image code implements the decoding.
#pragma once

class Astream;

class Image {
public:
  virtual ~Image() = default;
  // The image held in memory; its length comes from its header.
  virtual bool LoadEngineImageFromMemory(const void* data) = 0;
  // The same format read from a stream, the header first.
  virtual bool LoadEngineImageFromStream(Astream* stream) = 0;
};
