// What the resource readers of the core library hand a sound clip's bytes to.
// The display engine's clip (Asound) implements it.
#pragma once

#include <cstdint>

class Astream;

class SoundLoader {
public:
  virtual ~SoundLoader() = default;
  // A clip from a memory block of `size` bytes.
  virtual bool LoadFromMemory(const uint8_t* data, uint32_t size, const char* name) = 0;
  // A clip from the bytes held in a stream (all of them are taken).
  virtual bool LoadFromStream(Astream* source, const char* name) = 0;
};
