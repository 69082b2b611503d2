// The type flags of an address tree node: seven flags, one per bit 0 to 6 of
// the node's type byte, in bit order (bit 1 marks the root). The node of the
// address tree holds one as its NodeType.
#pragma once

#include <array>
#include <cstdint>

namespace ostrellib::address {

class NodeType {
public:
  static constexpr uint32_t kFlagCount = 7;

  NodeType() = default;
  // The flags of a type byte (its bit 7 is not a flag).
  explicit NodeType(uint8_t typeByte);
  virtual ~NodeType() = default;
  NodeType(const NodeType&) = default;
  NodeType& operator=(const NodeType&) = default;

  // Packs the flags back into a value (flag i in bit i) and their count, 7.
  virtual void Pack(uint32_t& mask, uint32_t& count) const;
  // Clears every flag.
  virtual void Clear();

  std::array<bool, kFlagCount> flags{};
};

} // namespace ostrellib::address
