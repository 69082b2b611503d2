// The seven type flags of an address tree node, packed and cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ostrellib/address/NodeType.h"

namespace {

using ostrellib::address::NodeType;

TEST(NodeTypeTest, PacksItsFlagsInBitOrder) {
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const NodeType type(static_cast<uint8_t>(byte));
    uint32_t mask = 99, count = 99;
    type.Pack(mask, count);
    ASSERT_EQ(mask, byte & 0x7F) << byte;  // bit 7 is no flag
    ASSERT_EQ(count, 7u);
  }
  NodeType type;
  type.flags[1] = true;  // the root's flag
  type.flags[6] = true;
  uint32_t mask = 0, count = 0;
  type.Pack(mask, count);
  EXPECT_EQ(mask, 0x42u);
}

TEST(NodeTypeTest, ClearThroughTheBase) {
  // The operations are virtual: a node's own type is used through them.
  std::unique_ptr<NodeType> type = std::make_unique<NodeType>(uint8_t{0x7F});
  type->Clear();
  uint32_t mask = 1, count = 0;
  type->Pack(mask, count);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(count, 7u);
}

} // namespace
