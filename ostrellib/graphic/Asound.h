// Asound: one sound clip of the display engine, the bytes of a named block
// of a resource container or of a memory block. The clip's first 4 bytes are
// its header word, kept apart; the rest is the clip's data, held in the
// clip's own byte stream. The clip records whether its name marks a ".wav"
// file. Playing a clip is not part of it.
#pragma once

#include <cstdint>
#include <memory>

#include "ostrellib/core/Astream.h"
#include "ostrellib/core/Astring.h"
#include "ostrellib/graphic/interfaces/SoundLoader.h"

class Asound : public Astream, public SoundLoader {
public:
  Asound() = default;
  ~Asound() override;
  Asound(const Asound&) = delete;
  Asound& operator=(const Asound&) = delete;

  // A clip from a memory block: a size below 5 is refused; the first 4 bytes
  // are the header word, the other size - 4 are appended to the clip's data.
  bool LoadFromMemory(const uint8_t* data, uint32_t size, const char* name) override;
  // A clip from a stream holding at least 5 bytes: the first 4 are the header
  // word, all the others move into the clip's data.
  bool LoadFromStream(Astream* source, const char* name) override;
  // Either way the clip takes the name afterwards, whatever the result.

  // Frees an owned attached buffer and the name.
  void Release();
  // A copy of the name; null is ignored.
  void SetName(const char* name);
  // A separate buffer that travels with the clip: owned (freed by Release)
  // or borrowed (the caller keeps it alive).
  void Attach(std::unique_ptr<uint8_t[]> buffer, uint32_t length);
  void Attach(const uint8_t* buffer, uint32_t length);

  // Whether the lower-cased name holds ".wav" at character index 1 or later.
  static bool IsWavName(const char* name);

  uint32_t HeaderWord() const { return headerWord_; }
  bool IsWav() const { return isWav_; }
  // The clip's name, or null when it has none.
  const Astring* Name() const { return name_.get(); }
  const uint8_t* Attached() const { return attached_; }
  uint32_t AttachedLength() const { return attachedLength_; }
  bool AttachedOwned() const { return ownedAttached_ != nullptr; }

private:
  uint32_t headerWord_ = 0;
  bool isWav_ = false;
  const uint8_t* attached_ = nullptr;
  std::unique_ptr<uint8_t[]> ownedAttached_;
  uint32_t attachedLength_ = 0;
  std::unique_ptr<Astring> name_;
};
