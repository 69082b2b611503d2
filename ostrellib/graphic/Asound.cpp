#include "ostrellib/graphic/Asound.h"

#include <cctype>
#include <cstring>
#include <limits>

bool Asound::IsWavName(const char* name) {
  if (name == nullptr || *name == 0) {
    return false;
  }
  std::string lower(name + 1);
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower.find(".wav") != std::string::npos;
}

bool Asound::Prepare(bool) {
  return true;
}

bool Asound::LoadFromMemory(const void* data, uint32_t size, const char* name) {
  if (data == nullptr || size < 5 || size - 4 > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::memcpy(&headerWord_, bytes, 4);
  Write(bytes + 4, static_cast<int>(size - 4));
  wav_ = IsWavName(name);
  const bool prepared = Prepare(wav_);
  name_ = name != nullptr ? name : "";
  return prepared;
}

bool Asound::LoadFile(Astream* stream, const char* name) {
  if (stream == nullptr) {
    return false;
  }
  wav_ = IsWavName(name);
  const uint64_t held = stream->Held();
  const bool moved = held <= static_cast<uint64_t>(std::numeric_limits<int>::max()) &&
                     stream->MoveTo(static_cast<int>(held), this);
  name_ = name != nullptr ? name : "";
  return moved && Prepare(wav_);
}
