/*
 * Unpacks a type byte into flags by bit position and packs them back; 0x83 sets flags 0 and 1 and
 * packs to 3, without bit 7.
 */
#include "ostrellib/address/NodeType.h"

namespace ostrellib::address {

NodeType::NodeType(uint8_t typeByte) {
  for (uint32_t i = 0; i < kFlagCount; ++i) {
    flags[i] = ((typeByte >> i) & 1) != 0;
  }
}

void NodeType::Pack(uint32_t& mask, uint32_t& count) const {
  mask = 0;
  for (uint32_t i = 0; i < kFlagCount; ++i) {
    mask |= uint32_t{flags[i]} << i;
  }
  count = kFlagCount;
}

void NodeType::Clear() { flags.fill(false); }

} // namespace ostrellib::address
