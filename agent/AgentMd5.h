// The agent's MD5 digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace agent {

class AgentMd5 {
 public:
  AgentMd5();
  void Update(const uint8_t* data, size_t size);
  // The digest; the computation must not be updated afterwards.
  std::array<uint8_t, 16> Finish();

 private:
  void Transform(const uint8_t* block);

  std::array<uint32_t, 4> state_;
  uint64_t bitCount_ = 0;
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
};

} // namespace agent
