// A sound clip of the display engine: an Astream holding the clip's bytes,
// with the loaders that the resource readers hand their data to. Preparing
// the clip for playing belongs to the engine's sound code, which overrides
// Prepare.
#pragma once

#include <cstdint>
#include <string>

#include "ostrellib/core/Astream.h"
#include "ostrellib/graphic/interfaces/SoundLoader.h"

class Asound : public Astream, public SoundLoader {
public:
  Asound() = default;
  ~Asound() override = default;

  // A clip from a memory block: a size below 5 is refused; the first 4 bytes
  // are the header word, the rest goes into the clip's stream.
  bool LoadFromMemory(const void* data, uint32_t size, const char* name) override;
  // A clip from the bytes held in a stream (all of them are moved here).
  bool LoadFile(Astream* stream, const char* name) override;

  // Whether the lower-cased name holds ".wav" after its first character.
  static bool IsWavName(const char* name);

  uint32_t HeaderWord() const { return headerWord_; }
  const std::string& Name() const { return name_; }
  bool IsWav() const { return wav_; }

protected:
  // Prepares the clip as WAV or raw data; the engine's sound code fills it in.
  virtual bool Prepare(bool wav);

private:
  uint32_t headerWord_ = 0;
  std::string name_;
  bool wav_ = false;
};
