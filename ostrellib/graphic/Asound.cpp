/*
 * Fills a sound clip from a memory block or another stream: the first four bytes become the
 * little-endian header word, the rest is appended to the clip's own stream. Both loaders judge the
 * name first, move the data in pieces, and on success call Release before SetName. That order
 * matters, because Release also drops the name.
 */
#include "ostrellib/graphic/Asound.h"

#include <algorithm>
#include <climits>

Asound::~Asound() {
  Release();
}

bool Asound::IsWavName(const char* name) {
  if (name == nullptr) {
    return false;
  }
  Astring lower(name);
  lower.MakeLower();
  // "a.wav" matches at index 1 and so does "a.wav.bak"; a bare ".wav" does not.
  return lower.Find(".wav", 1) >= 1;
}

void Asound::Release() {
  // A borrowed buffer stays attached; only an owned one is dropped, together with its pointer and
  // length.
  if (ownedAttached_ != nullptr) {
    ownedAttached_.reset();
    attached_ = nullptr;
    attachedLength_ = 0;
  }
  name_.reset();
}

void Asound::SetName(const char* name) {
  if (name == nullptr) {
    return;
  }
  if (name_ == nullptr) {
    name_ = std::make_unique<Astring>();
  }
  *name_ = name;
}

void Asound::Attach(std::unique_ptr<uint8_t[]> buffer, uint32_t length) {
  ownedAttached_ = std::move(buffer);
  attached_ = ownedAttached_.get();
  attachedLength_ = attached_ != nullptr ? length : 0;
}

void Asound::Attach(const uint8_t* buffer, uint32_t length) {
  ownedAttached_.reset();
  attached_ = buffer;
  attachedLength_ = buffer != nullptr ? length : 0;
}

bool Asound::LoadFromMemory(const uint8_t* data, uint32_t size, const char* name) {
  const bool wav = IsWavName(name);
  bool loaded = false;
  if (data != nullptr && size >= 5) {
    headerWord_ = uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
                  (uint32_t{data[3]} << 24);
    loaded = true;
    for (uint32_t at = 4; at < size && loaded;) {
      // The count is an int, so a block above INT_MAX bytes goes in several pieces.
      const int n = static_cast<int>(std::min<uint32_t>(size - at, INT_MAX));
      loaded = Write(data + at, n);
      at += static_cast<uint32_t>(n);
    }
    if (loaded) {
      isWav_ = wav;
      Release();
    }
  }
  SetName(name);
  return loaded;
}

bool Asound::LoadFromStream(Astream* source, const char* name) {
  const bool wav = IsWavName(name);
  bool loaded = false;
  if (source != nullptr && source != this && source->Held() >= 5) {
    uint8_t word[4];
    int length = 4;
    if (source->Read(word, &length, false) && length == 4) {
      headerWord_ = uint32_t{word[0]} | (uint32_t{word[1]} << 8) | (uint32_t{word[2]} << 16) |
                    (uint32_t{word[3]} << 24);
      loaded = true;
      while (loaded && source->Held() > 0) {
        const int n = static_cast<int>(std::min<uint64_t>(source->Held(), INT_MAX));
        const uint64_t before = Held();
        // A move that reports success but falls short ends the load; otherwise the loop could spin
        // on bytes that never leave the source.
        loaded = source->MoveTo(n, this) && Held() - before == static_cast<uint64_t>(n);
      }
    }
    if (loaded) {
      isWav_ = wav;
      Release();
    }
  }
  SetName(name);
  return loaded;
}
