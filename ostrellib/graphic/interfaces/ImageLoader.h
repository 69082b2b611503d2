// What the resource readers of the core library hand an image in the
// engine's own image format to (a 12-byte header that begins with the
// format's magic word, then palettes and rows). The display engine's images
// implement it.
#pragma once

class Astream;

class ImageLoader {
public:
  virtual ~ImageLoader() = default;
  // The image held in memory; its length comes from its header.
  virtual bool LoadEngineImageFromMemory(const void* data) = 0;
  // The same format read from a stream, the header first.
  virtual bool LoadEngineImageFromStream(Astream* stream) = 0;
};
